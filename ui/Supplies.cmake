# What a binding must define of the interface in ui/*.h, by name (a class's member as
# Class::Member; overloads share their name). The program and korvanto-cli rely on
# every name of their binding's list; a binding's library is checked against it when it
# is built, so that a missing piece fails the build with the list's name instead of a
# program's link. Windows' headers give some names an "A" for the ANSI call; either
# spelling counts.

# Every windowing binding (ui/qt/, ui/win32/), with what ui/common/ gives them.
set(KORVANTO_WINDOWING_SUPPLIES
  AfxGetApp AfxGetMainWnd AfxWinMain DDX_Control
  CCmdTarget::CCmdTarget CCmdTarget::~CCmdTarget CCmdTarget::DispatchMessageMap
  CCmdTarget::GetMessageMap CCmdTarget::GetThisMessageMap
  CDC::CDC CDC::~CDC CDC::DrawIcon
  CDataExchange::CDataExchange
  CDialog::CDialog CDialog::~CDialog CDialog::DoDataExchange CDialog::DoModal
  CDialog::EndDialog CDialog::GetMessageMap CDialog::GetThisMessageMap CDialog::OnCancel
  CDialog::OnInitDialog CDialog::OnOK CDialog::OwnerWindow CDialog::UpdateData
  CFileDialog::CFileDialog CFileDialog::~CFileDialog CFileDialog::DoModal
  CFileDialog::GetPathName
  CMenu::CMenu CMenu::~CMenu CMenu::AppendMenu CMenu::Attach CMenu::Detach CMenu::FromHandle
  CMenu::GetMenuItemCount CMenu::GetMenuItemID CMenu::GetMenuString
  CPaintDC::CPaintDC CPaintDC::~CPaintDC
  CProgressCtrl::GetPos CProgressCtrl::SetPos CProgressCtrl::SetRange
  CWinApp::CWinApp CWinApp::~CWinApp CWinApp::Enable3dControlsStatic CWinApp::ExitInstance
  CWinApp::GetMessageMap CWinApp::GetThisMessageMap CWinApp::InitApplication
  CWinApp::InitInstance CWinApp::LoadIcon CWinApp::OnHelp CWinApp::Run
  CWnd::CWnd CWnd::~CWnd CWnd::Attach CWnd::DefWindowProc CWnd::Default CWnd::Detach
  CWnd::EnableWindow CWnd::FromHandle CWnd::GetClientRect CWnd::GetDlgCtrlID
  CWnd::GetDlgItem CWnd::GetIcon CWnd::GetSystemMenu CWnd::GetWindowText CWnd::IsIconic CWnd::IsWindowEnabled
  CWnd::IsWindowVisible CWnd::MessageBox CWnd::OnPaint CWnd::OnQueryDragIcon
  CWnd::OnSysCommand CWnd::OnUnhandledCommand CWnd::SetFocus
  CWnd::SetIcon CWnd::SetWindowText CWnd::ShowWindow CWnd::WindowProc
)

# The calls of ui/WinUser.h, which a windowing binding defines where the system has
# none (Qt); on Windows they are the system's own.
set(KORVANTO_WINDOWING_CALLS
  AppendMenuA DrawIcon EnableWindow GetClientRect GetDlgCtrlID GetDlgItem GetFocus
  GetMenuItemCount GetMenuItemID GetMenuStringA GetParent GetSystemMenu GetSystemMetrics
  GetWindowTextA IsIconic IsMenu IsWindow IsWindowEnabled IsWindowVisible LoadIconA
  MessageBoxA SendMessageA SetFocus SetWindowTextA ShowWindow
)

# The terminal binding (ui/console/), for the device code and korvanto-cli: the bar,
# the boxes, the application object, and the window object the bar is.
set(KORVANTO_TERMINAL_SUPPLIES
  AfxGetApp AfxGetMainWnd IsWindow MessageBoxA SendMessageA
  CCmdTarget::CCmdTarget CCmdTarget::~CCmdTarget CCmdTarget::DispatchMessageMap
  CCmdTarget::GetMessageMap CCmdTarget::GetThisMessageMap
  CProgressCtrl::GetPos CProgressCtrl::SetPos CProgressCtrl::SetRange
  CWinApp::CWinApp CWinApp::~CWinApp CWinApp::Enable3dControlsStatic CWinApp::ExitInstance
  CWinApp::GetMessageMap CWinApp::GetThisMessageMap CWinApp::InitApplication
  CWinApp::InitInstance CWinApp::OnHelp CWinApp::Run
  CWnd::CWnd CWnd::~CWnd CWnd::Attach CWnd::DefWindowProc CWnd::Default CWnd::Detach
  CWnd::FromHandle CWnd::GetIcon CWnd::OnPaint
  CWnd::OnQueryDragIcon CWnd::OnSysCommand CWnd::OnUnhandledCommand
  CWnd::SetIcon CWnd::WindowProc
)

# Checks the library of `target` against the lists named (their names, not their
# values) once it is built; the libraries of the device code wait for the check.
function(korvanto_check_supplies target)
  set(names "")
  foreach(list_name IN LISTS ARGN)
    list(APPEND names ${${list_name}})
  endforeach()
  list(JOIN ARGN "+" lists)
  list(JOIN names "," names)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.supplies)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=$<TARGET_FILE:${target}>
            -DLISTS=${lists} -DNAMES=${names} -DSTAMP=${stamp}
            -P ${KORVANTO_ROOT}/ui/CheckSupplies.cmake
    DEPENDS ${target} ${KORVANTO_ROOT}/ui/Supplies.cmake ${KORVANTO_ROOT}/ui/CheckSupplies.cmake
    VERBATIM)
  add_custom_target(${target}_supplies ALL DEPENDS ${stamp})
endfunction()
