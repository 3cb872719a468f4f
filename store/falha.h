#pragma once

// What every engine of the store tells of a failure; nothing above the store includes this.

#include <QSqlError>
#include <QString>

#include <functional>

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

// False when the action under way met a failure already and told of it: it connects no more.
bool conectarNestaAcao();
// Makes the shared connection anew with `abrir`, which opens a connection of the name it is given, and
// drops the one before; returns what conectar() returns.
QString trocarConexao(const std::function<Falha(const QString &nome)> &abrir, bool *passageira);

} // namespace Banco
