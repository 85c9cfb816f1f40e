; The Windows installer, korvanto-VERSION-setup.exe, in German: Korvanto.exe,
; korvanto-cli.exe and README.txt into Program Files\Korvanto, a Start-menu folder
; "Korvanto" with the panel (with its icon) and a command prompt in which korvanto-cli
; is found without its folder, and an uninstaller that the system's list of programs
; shows with the name, version, publisher and icon of the program's version block.
; /S installs and uninstalls without a question, for administrators' scripts.
;
; makensis is given (-D): KORVANTO_DEFINES (the version block's defines that
; korvanto-makerc writes), KORVANTO_ICON (the program's icon file), KORVANTO_EXE,
; KORVANTO_CLI_EXE, KORVANTO_README and KORVANTO_OUTFILE.
;
; The user's PATH is never touched: the command prompt entry sets it for its own window
; only (an installer that rewrites PATH can cut it short).

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include "${KORVANTO_DEFINES}"
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "x64.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${KORVANTO_ProductName}"
!define MENU_FOLDER "$SMPROGRAMS\${KORVANTO_ProductName}"
!define PANEL_LINK "${MENU_FOLDER}\${KORVANTO_ProductName}.lnk"
!define PROMPT_LINK "${MENU_FOLDER}\Eingabeaufforderung für korvanto-cli.lnk"
!define UNINSTALLER "Deinstallieren.exe"

Name "${KORVANTO_ProductName}"
OutFile "${KORVANTO_OUTFILE}"
InstallDir "$PROGRAMFILES64\${KORVANTO_ProductName}"
BrandingText "${KORVANTO_ProductName} ${KORVANTO_FILE_VERSION}"

VIProductVersion "${KORVANTO_FILE_VERSION}"
VIFileVersion "${KORVANTO_FILE_VERSION}"
VIAddVersionKey /LANG=1031 "ProductName" "${KORVANTO_ProductName}"
VIAddVersionKey /LANG=1031 "CompanyName" "${KORVANTO_CompanyName}"
VIAddVersionKey /LANG=1031 "LegalCopyright" "${KORVANTO_LegalCopyright}"
VIAddVersionKey /LANG=1031 "FileDescription" "${KORVANTO_ProductName} installieren"
VIAddVersionKey /LANG=1031 "FileVersion" "${KORVANTO_FILE_VERSION}"
VIAddVersionKey /LANG=1031 "ProductVersion" "${KORVANTO_ProductVersion}"

!define MUI_ICON "${KORVANTO_ICON}"
!define MUI_UNICON "${KORVANTO_ICON}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Korvanto.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

; For every user: the Start menu of all users and the 64-bit registry, as Program Files.
!macro KORVANTO_CONTEXT
  SetShellVarContext all
  SetRegView 64
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_ICONSTOP|MB_OK "${KORVANTO_ProductName} braucht ein 64-Bit-Windows." /SD IDOK
    Abort
  ${EndIf}
  !insertmacro KORVANTO_CONTEXT
FunctionEnd

Function un.onInit
  !insertmacro KORVANTO_CONTEXT
FunctionEnd

Section "${KORVANTO_ProductName}"
  SectionIn RO
  SetOutPath "$INSTDIR"
  File "/oname=Korvanto.exe" "${KORVANTO_EXE}"
  File "/oname=korvanto-cli.exe" "${KORVANTO_CLI_EXE}"
  File "/oname=README.txt" "${KORVANTO_README}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateDirectory "${MENU_FOLDER}"
  CreateShortCut "${PANEL_LINK}" "$INSTDIR\Korvanto.exe" "" "$INSTDIR\Korvanto.exe" 0 \
    SW_SHOWNORMAL "" "${KORVANTO_Comments}"
  ; cmd strips the outer quotes of /k's text: PATH gains the program's folder for this
  ; window, which then starts in the user's own folder and shows korvanto-cli's help.
  CreateShortCut "${PROMPT_LINK}" "$SYSDIR\cmd.exe" \
    '/k "set "PATH=$INSTDIR;%PATH%" & cd /d "%USERPROFILE%" & korvanto-cli.exe --help"' \
    "$SYSDIR\cmd.exe" 0 SW_SHOWNORMAL "" "korvanto-cli in der Eingabeaufforderung"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${KORVANTO_ProductName}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${KORVANTO_FILE_VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${KORVANTO_CompanyName}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Korvanto.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

; Only what the installer put there: a folder the user filled stays with the user's files.
Section "Uninstall"
  Delete "${PANEL_LINK}"
  Delete "${PROMPT_LINK}"
  RMDir "${MENU_FOLDER}"
  Delete "$INSTDIR\Korvanto.exe"
  Delete "$INSTDIR\korvanto-cli.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
