@echo off
rem Zof Tools setup: copies the tools from the temporary folder it runs in into
rem the folder given as its first parameter.
set target=%~1
if "%target%"=="" set target=%APPDATA%\Zof Tools
if not exist "%target%" mkdir "%target%"
xcopy /e /i /y tools "%target%\tools" >nul
copy /y readme.txt "%target%" >nul
echo Zof Tools 1.0 was installed into %target%.
