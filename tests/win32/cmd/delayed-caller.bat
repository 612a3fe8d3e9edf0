@echo off
rem delayed-caller.bat: a build script's call of examples\convert.bat with
rem delayed expansion on, run from the bin2ram folder, which has a ! in its
rem path; convert.bat must see that ! as a !. Ends with convert.bat's status.
setlocal EnableDelayedExpansion
call examples\convert.bat examples\demo.bin ram.vhd
exit /b !ERRORLEVEL!
