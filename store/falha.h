#pragma once

// What every engine of the store tells of a failure; nothing above the store includes this.

#include <QSqlError>
#include <QString>

namespace Banco {

// A failure to open, and whether a retry may mend it (a lock held by another user, a passing I/O
// error, a server out of reach).
struct Falha
{
    QString texto;
    bool passageira = false;
    explicit operator bool() const { return !texto.isEmpty(); }
};

bool passageira(const QSqlError &erro);

// Why a database of a newer version of the program is left alone.
QString versaoMaisNova();

} // namespace Banco
