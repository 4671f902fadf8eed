// Identifiers of the program's resources and of the main window's controls.
#pragma once

// Icons, in the order of their indexes in the executable file: index 0 is
// the program's icon, index 1 the icon of packed files (the registration's
// DefaultIcon names "<exe>, 1").
#define IDI_PROGRAM 1
#define IDI_PACKED_FILE 2

#define IDC_LABEL1 101
#define IDC_BT_OPEN 102
#define IDC_BT_CREATE 103
#define IDC_BT_CUT 104
#define IDC_LISTBOX1 105
#define IDC_BUTTON1 106
#define IDC_BUTTON2 107
#define IDC_BUTTON3 108
#define IDC_BUTTON4 109

// Commands of the window's shortcut keys.
#define IDM_OPEN 201
#define IDM_CREATE 202
#define IDM_CUT_ALL 203
#define IDM_CLOSE 204

// Commands of the context menu of an entry of a shown packed file.
#define IDM_ENTRY_OPEN 211
#define IDM_ENTRY_UNPACK_TO 212
#define IDM_ENTRY_UNPACK_ALL_TO 213
