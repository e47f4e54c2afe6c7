/*
 * The one AppShell record that the window code and its glue share.
 */
#include "app/app_shell.h"

AppShell appShell;
