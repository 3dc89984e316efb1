// Classic bar-separated dialog filters to Qt name filters.
#include "DialogFilters.h"

// Splits the text on bars into description and pattern pairs, one Qt filter per pair; for example
// "Sounds|*.wav; *.aif" becomes "Sounds (*.wav *.aif)".
QStringList NameFilters(QStringView barSeparated)
{
    const QList<QStringView> parts = barSeparated.split(u'|');
    QStringList filters;
    // A last description with no pattern part after it is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns;
        for (QStringView pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            pattern = pattern.trimmed();
            // "*.*" becomes "*", which also matches names without a dot.
            patterns << (pattern == u"*.*" ? QStringLiteral("*") : pattern.toString());
        }
        filters << parts[i].toString() + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return filters;
}
