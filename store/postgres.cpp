#include "postgres.h"
#include "meses.h"

#include "sqlite.h"
#include "sqlitefuncoes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSqlQuery>

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <iterator>
#include <vector>

using Banco::Falha;

namespace {

const QString Marca = QStringLiteral("QPSQL: ");
constexpr int SegundosParaConectar = 5;
const char *const ModosTls[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};

// What goes to libpq beside the server, the database, the role and the password, which QPSQL's own
// setters carry. The diagnosis of a failure asks for exactly the same.
QList<QPair<const char *, QString>> opcoes(const Banco::Servidor &servidor)
{
    QList<QPair<const char *, QString>> lista = {
        {"sslmode", servidor.modoTls},
        {"connect_timeout", QString::number(SegundosParaConectar)},
        {"application_name", QStringLiteral("lumaro")},
        {"client_encoding", QStringLiteral("UTF8")},
        // Our LIKE operator before the built-in one (see the schema). A list reads its cursor to the end
        // but shows the first rows at once: at the default fraction of 0.1 the planner, which takes the
        // folding of each name for cheap, could walk the whole name index for a rare name (about 0.1 s at
        // 100 000 contacts) past the trigram index; at 1, as for a plain query, it sorts all of a common
        // search's rows before the first. Half-way keeps both fast from 100 000 contacts on; at 10 000 a
        // common search is sorted first, some 15 ms.
        {"options", QStringLiteral("-c search_path=public,pg_catalog -c cursor_tuple_fraction=0.5")},
    };
    if (!servidor.arquivoCa.isEmpty())
        lista.append({"sslrootcert", servidor.arquivoCa});
    return lista;
}

// A value in a libpq connection string: in quotes, its quotes and backslashes escaped.
QString citado(QString valor)
{
    valor.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
    return u'\'' + valor + u'\'';
}

// How far a connection attempt got.
enum class Alcance { SemConexao, Conectado, AcertandoTls, Respondido };

Alcance alcance(ConnStatusType estado)
{
    switch (estado) {
    case CONNECTION_BAD:
    case CONNECTION_NEEDED:
    case CONNECTION_STARTED:
        return Alcance::SemConexao;
    case CONNECTION_MADE:
    case CONNECTION_GSS_STARTUP:
        return Alcance::Conectado;
    case CONNECTION_SSL_STARTUP:
        return Alcance::AcertandoTls;
    default: // the server answered the start-up: authentication and after
        return Alcance::Respondido;
    }
}

// QPSQL tells a failed connection in words only, which libpq and the server may have translated. The
// same attempt, made again step by step, tells how far it got, and the server's SQLSTATE when it sent
// one: `doDriver` gets the code it lacked.
QSqlError classificar(const Banco::Servidor &servidor, const QSqlError &doDriver)
{
    QList<QPair<const char *, QByteArray>> valores = {
        {"host", servidor.endereco.toUtf8()},    {"port", QByteArray::number(servidor.porta)},
        {"dbname", servidor.banco.toUtf8()},     {"user", servidor.usuario.toUtf8()},
        {"password", servidor.senha.toUtf8()},
    };
    for (const auto &[chave, valor] : opcoes(servidor))
        valores.append({chave, valor.toUtf8()});
    std::vector<const char *> chaves;
    std::vector<const char *> textos;
    for (const auto &[chave, valor] : valores) {
        chaves.push_back(chave);
        textos.push_back(valor.constData());
    }
    chaves.push_back(nullptr);
    textos.push_back(nullptr);

    PGconn *conexao = PQconnectStartParams(chaves.data(), textos.data(), 0);
    if (!conexao)
        return doDriver;
    // The server's errors then read "FATAL:  28P01": the code, whatever the language.
    PQsetErrorVerbosity(conexao, PQERRORS_SQLSTATE);
    QElapsedTimer relogio;
    relogio.start();
    Alcance maisLonge = Alcance::SemConexao;
    PostgresPollingStatusType passo = PGRES_POLLING_WRITING;
    while (PQstatus(conexao) != CONNECTION_BAD && passo != PGRES_POLLING_OK && passo != PGRES_POLLING_FAILED) {
        maisLonge = std::max(maisLonge, alcance(PQstatus(conexao)));
        const qint64 resta = SegundosParaConectar * 1000 - relogio.elapsed();
        pollfd espera{PQsocket(conexao), short(passo == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (resta <= 0 || (espera.fd >= 0 && ::poll(&espera, 1, int(resta)) == 0))
            break;
        passo = PQconnectPoll(conexao);
    }
    // No code: nothing answered (refused, out of time), or it went through this time; either way the
    // server is out of reach, maybe in passing.
    QString codigo;
    if (PQstatus(conexao) == CONNECTION_BAD) {
        static const QRegularExpression sqlstate(QStringLiteral(":  ([0-9A-Z]{5})$"),
                                                 QRegularExpression::MultilineOption);
        for (const QRegularExpressionMatch &m : sqlstate.globalMatch(QString::fromUtf8(PQerrorMessage(conexao))))
            codigo = m.captured(1);
        if (codigo.isEmpty() && PQconnectionNeedsPassword(conexao))
            codigo = QLatin1String(Postgres::CodigoSemSenha);
        else if (codigo.isEmpty() && maisLonge == Alcance::AcertandoTls)
            codigo = QLatin1String(Postgres::CodigoTls);
    }
    PQfinish(conexao);
    return Postgres::erro(doDriver.databaseText(), codigo, QSqlError::ConnectionError);
}

Falha falhaDe(const QSqlError &erro)
{
    return {Banco::descricao(erro), Banco::passageira(erro)};
}

// Opens `db` on `servidor`; the schema is not looked at.
Falha abrirNoServidor(QSqlDatabase &db, const Banco::Servidor &servidor)
{
    if (std::find(std::begin(ModosTls), std::end(ModosTls), servidor.modoTls) == std::end(ModosTls))
        return {QStringLiteral("o modo de conexão segura \"%1\" não existe.").arg(servidor.modoTls), false};
    // QPSQL takes every ";" in its options for a separator, even inside quotes.
    if (servidor.arquivoCa.contains(u';'))
        return {QStringLiteral("o nome do arquivo da autoridade certificadora não pode conter \";\": %1")
                    .arg(servidor.arquivoCa),
                false};
    // QPSQL quotes what its setters carry; the options are quoted here.
    db.setHostName(servidor.endereco);
    db.setPort(servidor.porta);
    db.setDatabaseName(servidor.banco);
    db.setUserName(servidor.usuario);
    db.setPassword(servidor.senha);
    QStringList lista;
    for (const auto &[chave, valor] : opcoes(servidor))
        lista << QLatin1String(chave) + u'=' + citado(valor);
    db.setConnectOptions(lista.join(u' '));
    QElapsedTimer relogio;
    relogio.start();
    if (db.open())
        return {};
    // libpq waited its whole time: nothing answered, and a second try would only wait as long again.
    if (relogio.elapsed() >= SegundosParaConectar * 1000)
        return falhaDe(db.lastError());
    return falhaDe(classificar(servidor, db.lastError()));
}

bool executar(QSqlDatabase &db, const QString &sql, Falha &falha, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    bool ok;
    if (valores.isEmpty()) {
        ok = q.exec(sql);
    } else {
        q.prepare(sql);
        for (const QVariant &valor : valores)
            q.addBindValue(valor);
        ok = q.exec();
    }
    if (!ok)
        falha = falhaDe(q.lastError());
    return ok;
}

// The tables of the file's schema version 3 on a server: texts as text, the sort key as bytea, each
// key given by the server and never again after its row is removed. Identifiers are quoted only where
// the file's are, so that the program's SQL names them the same way on both engines.
#define TEXTO "text COLLATE \"C\""
const char *const TabelasVersao3[] = {
    // Every text compares and sorts byte by byte, as on the file, whatever the database's own collation.
    "CREATE TABLE agenda (\"código\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, nome " TEXTO " NOT NULL,"
    " grupo " TEXTO ", tipo " TEXTO ", cpf " TEXTO ", nascimento " TEXTO ", pais " TEXTO ", estado " TEXTO ", cidade " TEXTO ", bairro " TEXTO ","
    " endereco " TEXTO ", tel " TEXTO ", tel2 " TEXTO ", cel " TEXTO ", email " TEXTO ", site " TEXTO ", local " TEXTO ", adicionais " TEXTO ","
    " ordem_nome bytea, chave_grupo " TEXTO ")",
    "CREATE INDEX agenda_ordem ON agenda (ordem_nome, nome)",
    "CREATE INDEX agenda_grupo ON agenda (chave_grupo)",
    "CREATE TABLE compromisso (codigo bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, Data " TEXTO ", hora " TEXTO ","
    " Titulo " TEXTO ", local " TEXTO ", descricao " TEXTO ")",
    "CREATE INDEX compromisso_data ON compromisso (Data)",
    "CREATE TABLE grupo (\"código\" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, nome " TEXTO " NOT NULL,"
    " chave " TEXTO ")",
    "CREATE UNIQUE INDEX grupo_chave ON grupo (chave)",
    "CREATE TABLE anotacoes (mes " TEXTO " NOT NULL, texto " TEXTO " NOT NULL DEFAULT '')",
    "CREATE TABLE chaves (versao " TEXTO " NOT NULL)",
    // A key is emptied when its source is written, also by another tool; the program fills it again.
    "CREATE FUNCTION agenda_nome_alterado() RETURNS trigger LANGUAGE plpgsql AS"
    " $$BEGIN NEW.ordem_nome := NULL; RETURN NEW; END$$",
    "CREATE TRIGGER agenda_nome_alterado BEFORE UPDATE OF nome ON agenda FOR EACH ROW"
    " EXECUTE FUNCTION agenda_nome_alterado()",
    "CREATE FUNCTION agenda_grupo_alterado() RETURNS trigger LANGUAGE plpgsql AS"
    " $$BEGIN NEW.chave_grupo := NULL; RETURN NEW; END$$",
    "CREATE TRIGGER agenda_grupo_alterado BEFORE UPDATE OF grupo ON agenda FOR EACH ROW"
    " EXECUTE FUNCTION agenda_grupo_alterado()",
    "CREATE FUNCTION grupo_nome_alterado() RETURNS trigger LANGUAGE plpgsql AS"
    " $$BEGIN NEW.chave := NULL; RETURN NEW; END$$",
    "CREATE TRIGGER grupo_nome_alterado BEFORE UPDATE OF nome ON grupo FOR EACH ROW"
    " EXECUTE FUNCTION grupo_nome_alterado()",
    // The program's LIKE, as on the file: without regard to case for every letter, accents counting,
    // and no escape character. The connection's search path puts this operator before the built-in
    // one; being plain SQL, it is inlined, so the trigram index below serves a search on the name.
    // pg_trgm is a trusted extension: the database's owner may create it.
    "CREATE EXTENSION IF NOT EXISTS pg_trgm",
    "CREATE FUNCTION lumaro_like(texto text, padrao text) RETURNS boolean LANGUAGE sql IMMUTABLE PARALLEL SAFE AS"
    " $$SELECT pg_catalog.lower(texto COLLATE \"und-x-icu\") OPERATOR(pg_catalog.~~)"
    " pg_catalog.like_escape(pg_catalog.lower(padrao COLLATE \"und-x-icu\"), '')$$",
    "CREATE OPERATOR public.~~ (LEFTARG = text, RIGHTARG = text, FUNCTION = lumaro_like)",
    "CREATE INDEX agenda_nome_trigramas ON agenda USING gin (pg_catalog.lower(nome COLLATE \"und-x-icu\") gin_trgm_ops)",
    // Every committed write tells the other programs which table changed (LISTEN lumaro): once per
    // statement, since a list reads its whole query again anyway.
    "CREATE FUNCTION lumaro_avisar() RETURNS trigger LANGUAGE plpgsql AS"
    " $$BEGIN PERFORM pg_notify('lumaro', TG_TABLE_NAME); RETURN NULL; END$$",
    "CREATE TRIGGER agenda_aviso AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON agenda"
    " FOR EACH STATEMENT EXECUTE FUNCTION lumaro_avisar()",
    "CREATE TRIGGER compromisso_aviso AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON compromisso"
    " FOR EACH STATEMENT EXECUTE FUNCTION lumaro_avisar()",
    "CREATE TRIGGER grupo_aviso AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON grupo"
    " FOR EACH STATEMENT EXECUTE FUNCTION lumaro_avisar()",
    "CREATE TRIGGER anotacoes_aviso AFTER INSERT OR UPDATE OR DELETE OR TRUNCATE ON anotacoes"
    " FOR EACH STATEMENT EXECUTE FUNCTION lumaro_avisar()",
};
#undef TEXTO

bool criarVersao3(QSqlDatabase &db, Falha &falha)
{
    bool ok = true;
    for (const char *sql : TabelasVersao3)
        ok = ok && executar(db, QString::fromUtf8(sql), falha);
    for (const char *mes : Banco::MesesGravados)
        ok = ok && executar(db, QStringLiteral("INSERT INTO anotacoes (mes, texto) VALUES (?, '')"), falha,
                            {QString::fromUtf8(mes)});
    return ok && executar(db, QStringLiteral("INSERT INTO chaves (versao) VALUES (?)"), falha, {Banco::versaoChaves()});
}

// `texto` as the file's LIKE compares it, folded letter by letter (QChar::toCaseFolded). Upper case
// then lower case brings together what folding does ("ſ", "µ", "ϐ" with "s", "μ", "β"), where lower
// case alone does not; "ß" is kept from doubling into "ss", and the final sigma that lower case gives at
// a word's end goes back to "σ". Letters with no capital of their own (the "ﬁ" ligature, a few Greek
// and Armenian ones) still fold into their parts here, where the file keeps them apart. About a third
// dearer a row than lower case alone; a translation table of every letter that folds apart from its
// lower case was four times as dear.
QString dobrado(const QString &texto)
{
    return QStringLiteral("pg_catalog.translate(pg_catalog.lower(pg_catalog.upper(pg_catalog.translate(%1, 'ß', 'ẞ')"
                          " COLLATE \"und-x-icu\")), 'ς', 'σ')")
        .arg(texto);
}

// Pictures an import brought in, which the other PCs see through the agenda. The contact lists' order,
// namesakes by key, is read from the name index whole; the name stays out of it: a server checks a
// search on the row, and a narrower index keeps the planner walking it for a common search's first
// rows. The search folds every letter as the file's does, its trigram index with it.
bool passosVersao4(QSqlDatabase &db, Falha &falha)
{
    const QStringList passos = {
        QStringLiteral("CREATE TABLE foto (nome text COLLATE \"C\" PRIMARY KEY, dados bytea NOT NULL)"),
        QStringLiteral("DROP INDEX agenda_ordem"),
        QStringLiteral("CREATE INDEX agenda_ordem ON agenda (ordem_nome, \"código\")"),
        QStringLiteral("CREATE OR REPLACE FUNCTION lumaro_like(texto text, padrao text) RETURNS boolean LANGUAGE sql"
                       " IMMUTABLE PARALLEL SAFE AS $$SELECT %1 OPERATOR(pg_catalog.~~) pg_catalog.like_escape(%2, '')$$")
            .arg(dobrado(QStringLiteral("texto")), dobrado(QStringLiteral("padrao"))),
        QStringLiteral("DROP INDEX agenda_nome_trigramas"),
        QStringLiteral("CREATE INDEX agenda_nome_trigramas ON agenda USING gin ((%1) gin_trgm_ops)")
            .arg(dobrado(QStringLiteral("nome"))),
    };
    return std::all_of(passos.begin(), passos.end(), [&](const QString &sql) { return executar(db, sql, falha); });
}

// Appointments keep a calendar UID, the same in every export and import: the volatile default gives each
// row of the table its own, and rows another tool adds get one too.
bool passosVersao5(QSqlDatabase &db, Falha &falha)
{
    return executar(db, QStringLiteral("ALTER TABLE compromisso ADD COLUMN uid text COLLATE \"C\""
                                       " DEFAULT pg_catalog.gen_random_uuid()::text"), falha)
           && executar(db, QStringLiteral("CREATE INDEX compromisso_uid ON compromisso (uid)"), falha);
}

// The file's index of the lists' order holds whole rows; here it keeps only the key: a server reads a row
// from an index only where vacuum has marked its page all visible, and with every column in the index any
// write of a contact would write the index too (no heap-only update).
bool passosVersao6(QSqlDatabase &, Falha &)
{
    return true;
}

// Each step brings a database from the version before it; an empty one takes them all. The server's
// schema began at version 3.
struct Migracao
{
    int versao;
    bool (*passos)(QSqlDatabase &db, Falha &falha);
};
constexpr Migracao Migracoes[] = {
    {3, criarVersao3},
    {4, passosVersao4},
    {5, passosVersao5},
    {6, passosVersao6},
};
static_assert(std::end(Migracoes)[-1].versao == Postgres::VersaoEsquema);

Falha alheio(const QSqlDatabase &db)
{
    return {QStringLiteral("o banco de dados \"%1\" no servidor não é do Lumaro: ele tem tabelas de outro programa."
                           " Indique um banco de dados vazio.")
                .arg(db.databaseName()),
            false};
}

// A name for the copy of the agenda kept before an upgrade from `versao`, which no file holds yet.
QString nomeDaCopiaAntes(const Banco::Servidor &servidor, int versao)
{
    const QString inicio = Banco::copiaDoServidor(servidor, QStringLiteral(".mdb.v%1").arg(versao));
    QString nome = inicio;
    for (int i = 2; QFileInfo::exists(nome); ++i)
        nome = inicio + QStringLiteral("-%1").arg(i);
    return nome;
}

// prepararEsquema() under the schema's lock, in one transaction.
Falha migrarTravado(QSqlDatabase &db, const Banco::Servidor &servidor)
{
    int versao = 0;
    Falha falha;
    // One snapshot, taken after the lock: the copy holds what the upgrade starts from.
    bool ok = executar(db, QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ"), falha);
    ok = ok && !(falha = Postgres::conferirEsquema(db, &versao));
    // Found done under the lock, it is only read: a role that may only read opens it too.
    QString copia;
    const bool migrar = ok && versao < Postgres::VersaoEsquema;
    if (migrar && versao > 0) {
        copia = nomeDaCopiaAntes(servidor, versao);
        const QString erro = Postgres::copiarParaArquivo(db, versao, copia, servidor.senhaDasCopias);
        if (!erro.isEmpty()) {
            falha = {QStringLiteral("não foi possível guardar uma cópia do banco de dados antes de atualizá-lo: ") + erro,
                     false};
            ok = false;
            copia.clear();
        }
    }
    if (migrar && ok) {
        if (versao == 0)
            ok = executar(db, QStringLiteral("CREATE TABLE lumaro_versao (versao integer NOT NULL)"), falha)
                 && executar(db, QStringLiteral("INSERT INTO lumaro_versao (versao) VALUES (0)"), falha);
        for (const Migracao &migracao : Migracoes)
            ok = ok && (migracao.versao <= versao || migracao.passos(db, falha));
        ok = ok && executar(db, QStringLiteral("UPDATE lumaro_versao SET versao = %1").arg(Postgres::VersaoEsquema), falha);
    }
    ok = ok && executar(db, QStringLiteral("COMMIT"), falha);
    if (ok)
        return {};
    Falha desfeita;
    executar(db, QStringLiteral("ROLLBACK"), desfeita);
    // The server is as it was: the next opening tries again and keeps its own copy.
    if (!copia.isEmpty())
        QFile::remove(copia);
    if (!migrar || falha.passageira || falha.texto.startsWith(QStringLiteral("não foi possível guardar")))
        return falha;
    // Nothing of the failed step is left on the server.
    if (versao == 0)
        return {QStringLiteral("não foi possível criar as tabelas do Lumaro no servidor: ") + falha.texto, false};
    return {QStringLiteral("não foi possível atualizar o banco de dados do servidor para esta versão do Lumaro; ele"
                           " não foi alterado: ")
                + falha.texto,
            false};
}

} // namespace

namespace Postgres {

QSqlError erro(const QString &texto, const QString &codigo, QSqlError::ErrorType tipo)
{
    // QPSQL's own words for the driver's part, so that these read as its errors do.
    return QSqlError(Marca + (tipo == QSqlError::ConnectionError ? QStringLiteral("Unable to connect")
                                                                 : QStringLiteral("Unable to create query")),
                     texto, tipo, codigo);
}

bool doServidor(const QSqlError &erro)
{
    return erro.driverText().startsWith(Marca);
}

QString mensagemDoServidor(const QSqlError &erro)
{
    // QPSQL adds "(SQLSTATE)" to a failed statement's message, and libpq the statement's text with a
    // caret under the place of the error; the prefer mode of TLS repeats a refused login once per try.
    static const QRegularExpression codigoNoFim(QStringLiteral("\\(([0-9A-Z]{5})?\\)\\s*$"));
    static const QRegularExpression trecho(QStringLiteral("^(LINE \\d+: .*|\\^)$"));
    QString texto = erro.databaseText();
    texto.remove(codigoNoFim);
    QStringList linhas;
    for (const QString &linha : texto.split(u'\n')) {
        const QString limpa = linha.simplified();
        if (!limpa.isEmpty() && !linhas.contains(limpa) && !trecho.match(limpa).hasMatch())
            linhas << limpa;
    }
    QString mensagem = linhas.join(u' ');
    if (!mensagem.isEmpty() && !QStringLiteral(".?!").contains(mensagem.back()))
        mensagem += u'.';
    return mensagem;
}

Falha abrirConexao(const QString &nome, const Banco::Servidor &servidor)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    Falha falha = abrirNoServidor(db, servidor);
    if (!falha)
        falha = prepararEsquema(db, servidor);
    // Other programs' saves are heard from the start (the engine's versaoDosDados).
    if (!falha)
        executar(db, QStringLiteral("LISTEN lumaro"), falha);
    if (falha)
        db.close();
    return falha;
}

Falha conferirEsquema(QSqlDatabase &db, int *versao)
{
    QSqlQuery q(db);
    // Our version's table, and every table, view or foreign table outside the system's schemas.
    if (!q.exec(QStringLiteral("SELECT to_regclass('lumaro_versao') IS NOT NULL, (SELECT count(*) FROM pg_catalog.pg_class c"
                               " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
                               " WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f')"
                               " AND n.nspname <> 'information_schema' AND n.nspname NOT LIKE 'pg\\_%')"))
        || !q.next())
        return falhaDe(q.lastError());
    if (!q.value(0).toBool()) {
        *versao = 0;
        return q.value(1).toLongLong() == 0 ? Falha() : alheio(db);
    }
    if (!q.exec(QStringLiteral("SELECT min(versao), count(*) FROM lumaro_versao")) || !q.next())
        return falhaDe(q.lastError());
    *versao = q.value(0).toInt();
    if (q.value(1).toInt() != 1 || *versao < Migracoes[0].versao)
        return alheio(db);
    if (*versao > VersaoEsquema)
        return {Banco::versaoMaisNova(), false};
    return {};
}

Falha prepararEsquema(QSqlDatabase &db, const Banco::Servidor &servidor)
{
    int versao = 0;
    Falha falha = conferirEsquema(db, &versao);
    if (falha || versao == VersaoEsquema)
        return falha;
    // Whoever gets the lock first does the work; the others find it done when they get it in turn. It
    // is the session's, taken outside the transaction, so that the transaction sees that work; a
    // connection that falls lets it go.
    const QString chave = QString::number(ChaveDoEsquema);
    if (!executar(db, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(chave), falha))
        return falha;
    falha = migrarTravado(db, servidor);
    Falha solta;
    executar(db, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(chave), solta);
    return falha;
}

} // namespace Postgres

namespace Banco {

namespace {
Servidor servidorAtual;
} // namespace

QString conectar(const Servidor &servidor, bool *passageira)
{
    *passageira = false;
    if (!conectarNestaAcao())
        return {};
    // The open connection is only looked at here: it is let go before another takes its place.
    {
        QSqlDatabase db = Conexao();
        PGconn *conexao = Postgres::conexaoDe(db);
        if (conexao && servidor == servidorAtual) {
            // A server that ended the connection (a restart) has said so on the socket: reading it
            // now finds that out before a statement fails on it. The first read takes its farewell
            // message, the second meets the end of the stream.
            PQconsumeInput(conexao);
            PQconsumeInput(conexao);
            if (PQstatus(conexao) == CONNECTION_OK) {
                Sqlite::prepararChaves(db);
                return {};
            }
        }
    }
    servidorAtual = servidor;
    const QString falha =
        trocarConexao([&](const QString &nome) { return Postgres::abrirConexao(nome, servidor); }, passageira);
    // Keys other tools left empty are filled as a file's are at its opening.
    if (QSqlDatabase db = Conexao(); db.isOpen())
        Sqlite::prepararChaves(db);
    return falha;
}

QString copiaDoServidor(const Servidor &servidor, const QString &fim)
{
    QString banco = servidor.banco;
    banco.replace(QRegularExpression(QStringLiteral("[^\\w-]")), QStringLiteral("_"));
    return QFileInfo(caminhoLocal()).absolutePath() + QStringLiteral("/servidor-") + banco + fim;
}

QString testarServidor(const Servidor &servidor)
{
    const QString nome = QStringLiteral("lumaro-testar-servidor");
    QString texto;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        Falha falha = abrirNoServidor(db, servidor);
        int versao = 0;
        if (!falha)
            falha = Postgres::conferirEsquema(db, &versao);
        texto = falha.texto;
    }
    QSqlDatabase::removeDatabase(nome);
    return texto;
}

} // namespace Banco
