; The Windows installer: both programs and everything they load, per machine
; under Program Files, with a Start menu entry and an uninstaller that
; Windows lists. scripts/windows/package.sh builds it; it passes
;   VERSION    the program's version (x.y.z)
;   PAYLOAD    the runnable folder made by "cmake --install"
;   FILE_LIST  the uninstaller's Delete/RMDir lines for that folder
;   ICON       the programs' icon
;   SIZE_KB    the installed size Windows shows, databases aside
;   OUTFILE    where setup.exe goes
Unicode true
; The programs are 64-bit only, so the installer may be too; a 64-bit
; installer also sees Program Files and the registry as the programs do.
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
RequestExecutionLevel admin

!include MUI2.nsh
!include LogicLib.nsh

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\SetGenerator"
!define PUBLISHER "Seed 05222249 maintainers"

Name "SetGenerator ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\SetGenerator"
; An upgrade goes where the installed copy is, whatever folder was chosen.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" InstallLocation
BrandingText "SetGenerator ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1040 ProductName "SetGenerator"
VIAddVersionKey /LANG=1040 ProductVersion "${VERSION}"
VIAddVersionKey /LANG=1040 FileVersion "${VERSION}"
VIAddVersionKey /LANG=1040 FileDescription "Installazione di SetGenerator"
VIAddVersionKey /LANG=1040 CompanyName "${PUBLISHER}"
VIAddVersionKey /LANG=1040 LegalCopyright "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Questa procedura installa SetGenerator ${VERSION}, che reimposta i generatori delle tabelle del database della clinica.$\r$\n$\r$\nSe SetGenerator è già installato, i programmi vengono sostituiti e i database nella cartella $\"database$\" restano al loro posto.$\r$\n$\r$\nChiudere SetGenerator prima di continuare."
!define MUI_FINISHPAGE_RUN "$INSTDIR\SetGenerator.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Avvia SetGenerator"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "SetGenerator verrà rimosso da questo computer. I database nella cartella $\"database$\" non vengono cancellati."

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Italian"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

; Windows keeps the files of a running program as they are: an install or an
; uninstall over one would leave the folder half one version and half the
; other, or files with nothing left to remove them. So before anything is
; written or removed, each program of the folder is opened for writing,
; which Windows refuses while it runs. Interactively the user closes it and
; retries; silently the run ends with status 2, having changed nothing.
!macro DefineRequireProgramsClosed PREFIX
; Adds the program $R2 to the list $R0 when Windows refuses to open it.
Function ${PREFIX}NoteRunning
  ${If} ${FileExists} "$INSTDIR\$R2"
    ClearErrors
    FileOpen $R3 "$INSTDIR\$R2" a
    ${If} ${Errors}
      StrCpy $R0 "$R0$\r$\n    $R2"
    ${Else}
      FileClose $R3
    ${EndIf}
  ${EndIf}
FunctionEnd

Function ${PREFIX}RequireProgramsClosed
  retry:
  StrCpy $R0 ""
  StrCpy $R2 "SetGenerator.exe"
  Call ${PREFIX}NoteRunning
  StrCpy $R2 "setgenerator-cli.exe"
  Call ${PREFIX}NoteRunning
  ${If} $R0 != ""
    ${If} ${Silent}
      SetErrorLevel 2
      Quit
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Questi programmi sono in esecuzione dalla cartella $INSTDIR:$R0$\r$\n$\r$\nChiuderli, poi scegliere Riprova. Con Annulla non viene cambiato nulla." IDRETRY retry
    Quit
  ${EndIf}
FunctionEnd
!macroend
!insertmacro DefineRequireProgramsClosed ""
!insertmacro DefineRequireProgramsClosed "un."

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section "SetGenerator"
  ; Here rather than at the start: the folder is the one chosen on the way.
  Call RequireProgramsClosed
  SetOutPath "$INSTDIR"
  File /r "${PAYLOAD}/*"
  ; The window's "Sfoglia" opens the folder "database" beside the program,
  ; and the technicians keep the clinic's databases there. Under Program
  ; Files only administrators may write, so without this grant a technician
  ; could not copy a database in or put a restored one in its place.
  ; S-1-5-32-545 is the Users group under any language of Windows.
  CreateDirectory "$INSTDIR\database"
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" "$INSTDIR\database" /grant *S-1-5-32-545:(OI)(CI)M'
  Pop $0
  ${If} $0 != 0
    DetailPrint "Impossibile concedere agli utenti la modifica della cartella database (icacls: $0)."
  ${EndIf}

  CreateShortCut "$SMPROGRAMS\Generatori.lnk" "$INSTDIR\SetGenerator.exe" "" "$INSTDIR\SetGenerator.exe" 0

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayName "SetGenerator"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\SetGenerator.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" NoRepair 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" EstimatedSize ${SIZE_KB}
SectionEnd

Section "Uninstall"
  Call un.RequireProgramsClosed
  ; Only the files this version installed: the folder may hold the clinic's
  ; databases, which stay, and whatever else someone put there.
  !include "${FILE_LIST}"
  Delete "$INSTDIR\Uninstall.exe"
  Delete "$SMPROGRAMS\Generatori.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Without /r, RMDir removes a folder only when it is empty.
  RMDir "$INSTDIR\database"
  RMDir "$INSTDIR"
SectionEnd
