#pragma once

#include <QString>

class QWidget;

namespace Teclado {

// Types `texto` key by key into `campo`, accented letters included; "\n" is the Enter key.
void teclar(QWidget *campo, const QString &texto);

} // namespace Teclado
