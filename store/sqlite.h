#pragma once

// The SQLite engine's pieces that the store's own files share; nothing above the store includes this.

#include "banco.h"
#include "falha.h"

#include <QByteArrayView>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <functional>

struct sqlite3;

namespace Sqlite {

inline constexpr int IdAplicacao = 0x4C554D41; // "LUMA"

// How long an opening, a read or a save waits for another user's lock.
extern int esperaMs;

using Banco::Falha;
using Banco::passageira;

sqlite3 *handleDe(const QSqlDatabase &db);
// Banco::descricao of an SQLite result code and its text.
QString descricaoSqlite(int codigo, const QString &texto);
// Whether an SQLite result code says the file is damaged.
bool danificado(int codigo);
QString resumoSenha(const QString &sal, const QString &senha);

bool executar(QSqlDatabase &db, const QString &sql, Falha *falha = nullptr, QVariant *primeiro = nullptr);
bool executar(QSqlDatabase &db, const char *sql, Falha *falha = nullptr, QVariant *primeiro = nullptr);
bool executar(QSqlDatabase &db, const QString &sql, QString &erro);

void leituraFalhou(const QSqlDatabase &db);

// What an opening may write to the file it opens.
enum class Escrita {
    // An older file is upgraded in place after a copy of it is kept beside it (read through an upgraded
    // private copy where it cannot be written), and keys left empty are filled.
    Normal,
    // A temporary file of ours: upgraded in place, with no copy kept.
    SemCopia,
    // Nothing: an older file is read through an upgraded private copy, and empty keys stay empty.
    Nenhuma,
};

// When an opening checks the pages of its file, which it skips while this PC remembers the file unchanged
// since the shared connection's last good check of it.
enum class Conferencia {
    // Before anything is written to it.
    Agora,
    // Once opened, off the program's thread (the shared connection): the opening only refuses a file
    // found damaged before and unchanged since.
    Depois,
    // The caller checks the file itself, or it is a copy of a file checked.
    Nunca,
};

// Opens `caminho` on a new connection named `nome`, left unopened on failure.
Falha abrirConexao(const QString &nome, const QString &caminho, const QString &senha, bool criarSeFaltar,
                   Escrita escrita = Escrita::Normal, Conferencia conferencia = Conferencia::Agora);

// The schema (esquema.cpp).
Falha criarEsquema(QSqlDatabase &db, const QString &senha);
Falha migrar(QSqlDatabase &db, const QString &caminho, bool guardarCopia);

// The key columns (chaves.cpp).
bool preencherChaves(QSqlDatabase &db, const QSet<qint64> &gruposTolerados, QString &erro);
QSet<qint64> gruposSemChave(QSqlDatabase &db);
bool gravarVersaoChaves(QSqlDatabase &db, QString &erro);
void prepararChaves(QSqlDatabase &db);

// The file's bytes (copias.cpp).
bool lerBytes(sqlite3 *banco, const std::function<bool(QByteArrayView)> &bloco);
bool guardarBytes(sqlite3 *banco, const QString &caminho, const QString &destino);
bool mesmosBytes(sqlite3 *banco, const QString &outro);
// Opens a copy of the chosen file beside the current one (checked, and migrated when older: the chosen
// file itself stays untouched), runs `depois` on it and drops it. The current file need not open.
QString usarCopia(const QString &origem, const Banco::Arquivo &atual, const std::function<QString(sqlite3 *)> &depois);

} // namespace Sqlite
