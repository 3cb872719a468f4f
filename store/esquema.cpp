#include "banco.h"
#include "meses.h"
#include "sqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <iterator>

using namespace Sqlite;

namespace {

// Stock SQLite tools must read, order and check the file: the schema names no collation or function
// of ours. The dictionary order and the folded group names live in key columns that every write of
// the program fills (preencherChaves); the triggers empty a key when its source changes, also when
// another tool changes it.
const char *const TabelaAgenda =
    "CREATE TABLE %1 (\"código\" INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT NOT NULL, grupo TEXT, tipo TEXT,"
    " cpf TEXT, nascimento TEXT, pais TEXT, estado TEXT, cidade TEXT, bairro TEXT, endereco TEXT, tel TEXT,"
    " tel2 TEXT, cel TEXT, email TEXT, site TEXT, local TEXT, adicionais TEXT, ordem_nome BLOB, chave_grupo TEXT)";
const char *const ColunasAgendaV1 = "\"código\", nome, grupo, tipo, cpf, nascimento, pais, estado, cidade, bairro,"
                                    " endereco, tel, tel2, cel, email, site, local, adicionais";
const char *const ChavesAgenda[] = {
    "CREATE INDEX agenda_grupo ON agenda (chave_grupo)",
    "CREATE TRIGGER agenda_nome_alterado AFTER UPDATE OF nome ON agenda BEGIN"
    " UPDATE agenda SET ordem_nome = NULL WHERE \"código\" = NEW.\"código\"; END",
    "CREATE TRIGGER agenda_grupo_alterado AFTER UPDATE OF grupo ON agenda BEGIN"
    " UPDATE agenda SET chave_grupo = NULL WHERE \"código\" = NEW.\"código\"; END",
};
// The lists' order, namesakes by key, then every other column: the lists, their searches and the export
// read whole rows from the index alone, with no seek into the table for each row. It names every column
// of the table.
const char *const IndiceDaOrdem =
    "CREATE INDEX agenda_ordem ON agenda (ordem_nome, \"código\", nome, grupo, tipo, cpf, nascimento, pais, estado,"
    " cidade, bairro, endereco, tel, tel2, cel, email, site, local, adicionais, chave_grupo)";
const char *const TabelaGrupo =
    "CREATE TABLE grupo (\"código\" INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT NOT NULL, chave TEXT)";
const char *const ChavesGrupo[] = {
    "CREATE UNIQUE INDEX grupo_chave ON grupo (chave)",
    "CREATE TRIGGER grupo_nome_alterado AFTER UPDATE OF nome ON grupo BEGIN"
    " UPDATE grupo SET chave = NULL WHERE \"código\" = NEW.\"código\"; END",
};
// The calendar UID of an appointment, a random UUID (version 4) in stock SQL, so that rows another tool
// adds get one too; the program gives its own rows theirs.
#define UUID_SQL                                                                                                 \
    "lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2) || '-'"      \
    " || substr('89ab', 1 + (abs(random()) % 4), 1) || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))"
const char *const ChavesCompromisso[] = {
    "CREATE INDEX compromisso_uid ON compromisso (uid)",
    "CREATE TRIGGER compromisso_sem_uid AFTER INSERT ON compromisso WHEN coalesce(NEW.uid, '') = '' BEGIN"
    " UPDATE compromisso SET uid = " UUID_SQL " WHERE codigo = NEW.codigo; END",
};
// Pictures an import brought in where no folder is shared with the other PCs (a server's agenda, and
// the copies of it), named as `local` names them.
const char *const TabelaFoto = "CREATE TABLE foto (nome TEXT PRIMARY KEY, dados BLOB NOT NULL)";
const char *const TabelaVersaoChaves = "CREATE TABLE chaves (versao TEXT NOT NULL)";
const char *const OutrasTabelas[] = {
    "CREATE TABLE compromisso (codigo INTEGER PRIMARY KEY AUTOINCREMENT, Data TEXT, hora TEXT, Titulo TEXT,"
    " local TEXT, descricao TEXT, uid TEXT)",
    "CREATE INDEX compromisso_data ON compromisso (Data)",
    "CREATE TABLE anotacoes (mes TEXT NOT NULL, texto TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE senha (sal TEXT NOT NULL, resumo TEXT NOT NULL)",
    TabelaFoto,
};

// The file's bytes as they were before an upgrade from `versao`: "dados.mdb.v2" beside it. A copy
// left there by an upgrade that was cut short serves again when it holds the same bytes; `nova` tells
// whether this call made the copy.
QString guardarAntesDeMigrar(QSqlDatabase &db, const QString &caminho, int versao, bool *nova)
{
    sqlite3 *banco = handleDe(db);
    const QString inicio = caminho + QStringLiteral(".v%1").arg(versao);
    QString nome = inicio;
    for (int i = 2; QFileInfo::exists(nome); ++i) {
        if (mesmosBytes(banco, nome)) {
            *nova = false;
            return nome;
        }
        nome = inicio + QStringLiteral("-%1").arg(i);
    }
    *nova = true;
    return guardarBytes(banco, caminho, nome) ? nome : QString();
}

// Version 1 named our collations in the file; its tables are rebuilt without them.
QStringList passosVersao2()
{
    const QString colunas = QString::fromUtf8(ColunasAgendaV1);
    QStringList passos = {
        QString::fromUtf8(TabelaAgenda).arg(QStringLiteral("agenda_nova")),
        QStringLiteral("INSERT INTO agenda_nova (%1) SELECT %1 FROM agenda").arg(colunas),
        // Keys of removed contacts are not given out again.
        QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'agenda_nova'"),
        QStringLiteral("INSERT INTO sqlite_sequence (name, seq) SELECT 'agenda_nova', seq FROM sqlite_sequence"
                       " WHERE name = 'agenda'"),
        QStringLiteral("DROP TABLE agenda"),
        QStringLiteral("ALTER TABLE agenda_nova RENAME TO agenda"),
        QStringLiteral("DROP INDEX IF EXISTS grupo_nome"),
        // The index and the trigger of the group keys come with the table of version 3.
        QStringLiteral("ALTER TABLE grupo ADD COLUMN chave TEXT"),
        QString::fromUtf8(TabelaVersaoChaves),
    };
    for (const char *sql : ChavesAgenda)
        passos << QString::fromUtf8(sql);
    return passos;
}

// Up to version 2 a group had only SQLite's own row number for a key, which other engines lack; it
// becomes the group's "código", so the groups keep their numbers and their order.
QStringList passosVersao3()
{
    QStringList passos = {
        QStringLiteral("DROP TRIGGER IF EXISTS grupo_nome_alterado"),
        QStringLiteral("DROP INDEX IF EXISTS grupo_chave"),
        QStringLiteral("ALTER TABLE grupo RENAME TO grupo_antigo"),
        QString::fromUtf8(TabelaGrupo),
        QStringLiteral("INSERT INTO grupo (\"código\", nome, chave) SELECT rowid, nome, chave FROM grupo_antigo"),
        QStringLiteral("DROP TABLE grupo_antigo"),
    };
    for (const char *sql : ChavesGrupo)
        passos << QString::fromUtf8(sql);
    return passos;
}

// Pictures kept in the agenda; namesakes listed by key, in the same order on every engine (the index of
// that order comes with version 6).
QStringList passosVersao4()
{
    return {QString::fromUtf8(TabelaFoto), QStringLiteral("DROP INDEX IF EXISTS agenda_ordem")};
}

// Appointments keep a calendar UID, the same in every export and import.
QStringList passosVersao5()
{
    QStringList passos = {QStringLiteral("ALTER TABLE compromisso ADD COLUMN uid TEXT"),
                          QStringLiteral("UPDATE compromisso SET uid = " UUID_SQL)};
    for (const char *sql : ChavesCompromisso)
        passos << QString::fromUtf8(sql);
    return passos;
}
#undef UUID_SQL

// The index of the lists' order holds whole rows.
QStringList passosVersao6()
{
    return {QStringLiteral("DROP INDEX IF EXISTS agenda_ordem"), QString::fromUtf8(IndiceDaOrdem)};
}

// The upgrades, each from the version before it; a file of any older version runs every later one.
// Version 0 is a file of ours from before the version was set: it has the tables of version 1.
struct Migracao
{
    int versao;
    QStringList (*passos)();
};
const Migracao Migracoes[] = {
    {1, [] { return QStringList(); }},
    {2, passosVersao2},
    {3, passosVersao3},
    {4, passosVersao4},
    {5, passosVersao5},
    {6, passosVersao6},
};
static_assert(std::size(Migracoes) == Banco::VersaoEsquema);

} // namespace

namespace Sqlite {

Falha criarEsquema(QSqlDatabase &db, const QString &senha)
{
    Falha falha;
    if (!executar(db, "BEGIN IMMEDIATE", &falha))
        return falha;
    // Another program may have created it while we waited for the lock.
    QVariant id;
    if (executar(db, "PRAGMA application_id", &falha, &id) && id.toInt() == IdAplicacao) {
        executar(db, "COMMIT");
        return {};
    }
    bool ok = !falha;
    ok = ok && executar(db, QString::fromUtf8(TabelaAgenda).arg(QStringLiteral("agenda")), &falha);
    for (const char *sql : OutrasTabelas)
        ok = ok && executar(db, sql, &falha);
    ok = ok && executar(db, TabelaGrupo, &falha);
    for (const char *sql : ChavesAgenda)
        ok = ok && executar(db, sql, &falha);
    ok = ok && executar(db, IndiceDaOrdem, &falha);
    for (const char *sql : ChavesGrupo)
        ok = ok && executar(db, sql, &falha);
    for (const char *sql : ChavesCompromisso)
        ok = ok && executar(db, sql, &falha);
    ok = ok && executar(db, TabelaVersaoChaves, &falha);
    for (const char *mes : Banco::MesesGravados)
        ok = ok && executar(db, QStringLiteral("INSERT INTO anotacoes (mes, texto) VALUES ('%1', '')")
                                    .arg(QString::fromUtf8(mes)), &falha);
    if (ok) {
        QSqlQuery q(db);
        const QString sal = QString::number(QRandomGenerator::system()->generate64(), 16);
        q.prepare(QStringLiteral("INSERT INTO senha (sal, resumo) VALUES (?, ?)"));
        q.addBindValue(sal);
        q.addBindValue(resumoSenha(sal, senha));
        ok = q.exec();
        if (!ok)
            falha = {Banco::descricao(q.lastError()), passageira(q.lastError())};
    }
    ok = ok && gravarVersaoChaves(db, falha.texto)
         && executar(db, QStringLiteral("PRAGMA application_id = %1").arg(IdAplicacao), &falha)
         && executar(db, QStringLiteral("PRAGMA user_version = %1").arg(Banco::VersaoEsquema), &falha)
         && executar(db, "COMMIT", &falha);
    if (!ok)
        executar(db, "ROLLBACK");
    return ok ? Falha() : falha;
}

// Upgrades the file in one transaction, after a copy of it is kept beside it.
Falha migrar(QSqlDatabase &db, const QString &caminho, bool guardarCopia)
{
    Falha falha;
    if (!executar(db, "BEGIN IMMEDIATE", &falha))
        return falha;
    QVariant valor;
    if (!executar(db, "PRAGMA user_version", &falha, &valor)) {
        executar(db, "ROLLBACK");
        return falha;
    }
    const int versao = valor.toInt();
    if (versao >= Banco::VersaoEsquema) { // another program upgraded it while we waited
        executar(db, "COMMIT");
        return {};
    }
    // The write lock is ours, so the file holds exactly what was committed.
    bool copiaNova = false;
    const QString copia = guardarCopia ? guardarAntesDeMigrar(db, caminho, versao, &copiaNova) : QString();
    if (guardarCopia && copia.isEmpty()) {
        executar(db, "ROLLBACK");
        return {QStringLiteral("não foi possível guardar uma cópia do banco de dados antes de atualizá-lo."), false};
    }
    bool ok = true;
    for (const Migracao &migracao : Migracoes)
        if (migracao.versao > versao)
            for (const QString &sql : migracao.passos())
                ok = ok && executar(db, sql, &falha);
    // Groups were unique without regard to case already; any that now fold alike keep no key.
    QSet<qint64> todos;
    if (ok)
        todos = gruposSemChave(db);
    ok = ok && preencherChaves(db, todos, falha.texto) && gravarVersaoChaves(db, falha.texto)
         && executar(db, QStringLiteral("PRAGMA user_version = %1").arg(Banco::VersaoEsquema), &falha)
         && executar(db, "COMMIT", &falha);
    if (ok)
        return {};
    executar(db, "ROLLBACK");
    // The file is as it was: the next opening tries again and keeps its own copy.
    if (copiaNova)
        QFile::remove(copia);
    if (!falha.passageira)
        falha.texto = QStringLiteral("não foi possível atualizar o banco de dados para esta versão do Lumaro; o arquivo"
                                     " não foi alterado.");
    return falha;
}

} // namespace Sqlite
