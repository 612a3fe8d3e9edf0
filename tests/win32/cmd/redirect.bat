@echo off
rem redirect.bat HOW FILE INFILE OUTFILE
rem Runs the bin2ram.exe of the current folder on INFILE and OUTFILE with
rem its standard output sent to FILE by cmd itself, as a user types it at
rem the prompt, then prints bin2ram's status. HOW:
rem   out     bin2ram.exe INFILE OUTFILE > FILE
rem   append  bin2ram.exe INFILE OUTFILE >> FILE
rem   log     bin2ram.exe INFILE OUTFILE > FILE 2>&1   (both streams)
rem The status is printed, not returned: a negative status would reach the
rem caller of Wine's cmd as its low eight bits only.
goto %~1
:out
bin2ram.exe %3 %4 > %2
echo %ERRORLEVEL%
exit /b 0
:append
bin2ram.exe %3 %4 >> %2
echo %ERRORLEVEL%
exit /b 0
:log
bin2ram.exe %3 %4 > %2 2>&1
echo %ERRORLEVEL%
exit /b 0
