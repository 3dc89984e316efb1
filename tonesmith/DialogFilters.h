// File dialog filters kept in the classic form "Description|*.a; *.b|All files|*.*" and turned
// into Qt's name filters.
#pragma once

#include <QStringList>
#include <QStringView>

// "Wave|*.wav|All files|*.*" becomes {"Wave (*.wav)", "All files (*)"}: patterns separated by
// ';' become space separated, and "*.*", which means every file there, becomes "*".
QStringList NameFilters(QStringView barSeparated);
