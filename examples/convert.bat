@echo off
rem convert.bat INFILE OUTFILE
rem Converts INFILE into OUTFILE with the bin2ram.exe of the folder above
rem this one, as a build step should. bin2ram's success is status 1, which
rem this turns into 0. On any other status it deletes OUTFILE, since bin2ram
rem may have written part or all of it, says which status bin2ram gave, and
rem ends with status 1. After -3 OUTFILE is left alone: bin2ram has not
rem touched it, and it may be INFILE under the same name.
setlocal
"%~dp0..\bin2ram.exe" %1 %2
set status=%ERRORLEVEL%
if %status% EQU 1 exit /b 0
if %status% NEQ -3 if not "%~2"=="" if exist "%~2" del /q "%~2"
>&2 echo bin2ram exited with %status%
exit /b 1
