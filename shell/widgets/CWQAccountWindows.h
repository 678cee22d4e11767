#pragma once

class QWidget;

// The windows of the signed-in account that stand on their own, outside the main window (its
// cards, editors, pickers and viewers): each is listed as it is made, and all of them go by the
// retire way when the account leaves (a sign-out, forced or not, a switch, the exit), so none
// outlives its account, nor sends for it over the next sign-in's connection.
namespace CWQAccountWindows {

// Lists `window` until it is destroyed; listing it again changes nothing.
void add(QWidget* window);
// Retires every listed window (CWQRetire::later) and empties the list.
void retireAll();

}
