#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

// Opens the configured database and leaves it in the shared connection. On failure it tells the
// person, points the settings back at the local database and leaves an unopened connection.
void ConectarBanco();

// The shared connection as the last ConectarBanco left it (not open before the first call).
QSqlDatabase Conexao();

namespace Banco {

inline constexpr int VersaoEsquema = 1;

// The local database file, created with its tables on first use.
QString caminhoLocal();

// Opens `caminho` on the connection named `nome`; returns "" or a description of the failure in
// Portuguese. Only the local file is created when missing.
QString abrir(const QString &nome, const QString &caminho, const QString &senha, bool criarSeFaltar);

// Runs `passos` inside one write transaction (BEGIN IMMEDIATE ... COMMIT) on the shared connection;
// everything is rolled back when a step fails. `erro` receives the description.
bool escrever(const std::function<bool(QSqlDatabase &, QString &erro)> &passos, QString *erro);

// A Portuguese description of a failed statement, for the person's message box.
QString descricao(const QSqlError &erro);

// Drops the shared connection (tests remove files under it).
void fechar();

} // namespace Banco
