@echo off
setlocal DisableDelayedExpansion
rem convert.bat INFILE OUTFILE
rem Converts INFILE into OUTFILE with the bin2ram.exe of the folder above
rem this one, as a build step should. bin2ram's success is status 1, which
rem this turns into 0. On any other status it says which status bin2ram
rem gave and ends with status 1. It deletes OUTFILE only after -4, -5 or -6,
rem the statuses after which bin2ram has written it, and only a file whose
rem name holds no * or ?: never a folder, never a wildcard's matches. After
rem any other status bin2ram has not touched OUTFILE.
rem Delayed expansion is off, whatever the caller's, so that a ! in a name
rem or in this file's folder stays a !. No block in parentheses holds a name:
rem a ) in a folder such as "Program Files (x86)" would end the block.
rem Without two names it runs nothing: bin2ram would take "" for a name.
if "%~1"=="" goto usage
if "%~2"=="" goto usage
if exist "%~dp0..\bin2ram.exe" goto run
>&2 echo convert.bat: bin2ram.exe is not in "%~dp0.."
exit /b 1
:run
"%~dp0..\bin2ram.exe" "%~1" "%~2"
set status=%ERRORLEVEL%
if %status% EQU 1 exit /b 0
>&2 echo bin2ram exited with %status%
if %status% NEQ -4 if %status% NEQ -5 if %status% NEQ -6 exit /b 1
set "out=%~2"
if not defined out exit /b 1
if not "%out:?=%"=="%out%" exit /b 1
rem The name split at each *: one piece, the whole name, if it holds none.
for /f "delims=*" %%p in ("x%out%") do if not "%%p"=="x%out%" exit /b 1
if not exist "%out%" exit /b 1
rem "NAME\*" exists for a folder, empty or not.
if exist "%out%\*" exit /b 1
for %%f in ("%out%") do set "attributes=-%%~af"
if "%attributes:~1,1%"=="d" exit /b 1
del /q "%out%"
exit /b 1
:usage
>&2 echo usage: convert.bat INFILE OUTFILE
exit /b 1
