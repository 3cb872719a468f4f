/*
 * Turns a string into key clicks on one widget: Return for a line break, ASCII by its code, other
 * characters as their own text.
 */
#include "teclado.h"

#include <QTest>

namespace Teclado {

void teclar(QWidget *campo, const QString &texto)
{
    for (const QChar c : texto) {
        if (c == u'\n')
            QTest::keyClick(campo, Qt::Key_Return);
        else if (c.unicode() < 0x80)
            QTest::keyClick(campo, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, campo, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace Teclado
