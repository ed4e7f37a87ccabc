; Windows installer of the QD-ETH toolkit: the device manager, the flash
; utility, the About logo, the licence and the readme in one folder, a
; Start-menu shortcut and an uninstaller. Built by makensis on Linux:
;   makensis -DVERSION=1.2.1 -DSTAGE=DIR -DOUTFILE=FILE qdeth.nsi
; STAGE holds qdemanager.exe, qdeflash.exe, qdep.qdp, LICENSE.txt, README.txt.
; /S installs and uninstalls silently; /D=DIR (last on the line) picks the folder.
Unicode true
; A 64-bit installer for the 64-bit programs: it runs where they run.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"

!define NAME "QD-ETH toolkit"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QD-ETH toolkit"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QD-ETH toolkit"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin

!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\qdemanager.exe"
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Install"
  SetOutPath "$INSTDIR"
  File "${STAGE}\qdemanager.exe"
  File "${STAGE}\qdeflash.exe"
  File "${STAGE}\qdep.qdp"
  File "${STAGE}\LICENSE.txt"
  File "${STAGE}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The shortcut starts the manager in its folder, where it finds its logo.
  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\QD-ETH toolkit"
  CreateShortCut "$SMPROGRAMS\QD-ETH toolkit\QD-ETH Device Manager.lnk" "$INSTDIR\qdemanager.exe"
  CreateShortCut "$SMPROGRAMS\QD-ETH toolkit\Uninstall.lnk" "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\qdemanager.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  ; Only what the installer put there: a folder the user chose is never emptied blindly.
  Delete "$INSTDIR\qdemanager.exe"
  Delete "$INSTDIR\qdeflash.exe"
  Delete "$INSTDIR\qdep.qdp"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  SetShellVarContext all
  Delete "$SMPROGRAMS\QD-ETH toolkit\QD-ETH Device Manager.lnk"
  Delete "$SMPROGRAMS\QD-ETH toolkit\Uninstall.lnk"
  RMDir "$SMPROGRAMS\QD-ETH toolkit"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
