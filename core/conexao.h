#pragma once

#include "banco.h"

#include <QDateTime>
#include <QString>

// Opens the configured database and leaves it in the shared connection. On failure it tells the
// person, points the settings back at the local database and leaves an unopened connection.
void ConectarBanco();

namespace Banco {

// The database file the settings name: the local one or the network path, with the password.
Arquivo arquivoConfigurado();

// Where the configured file is kept before a restore: beside it, named with the date and time.
QString copiaAnterior(const QDateTime &agora);

// Banco::copiarPara with the password the settings give the file; Banco::conferirCopia and
// Banco::restaurar on the file the settings name.
bool copiarPara(const QString &destino, QString *erro);
QString conferirCopia(const QString &origem);
bool restaurar(const QString &origem, const QString &anterior, QString *erro);

} // namespace Banco
