/*
 * Runs the program's PostgreSQL storage against a real server that initTestCase starts once for
 * the whole run. A typical test takes a fresh database from novoBanco, opens it as the owner or
 * the reader through Postgres::abrirConexao on a connection named by a Ligacao, or through
 * Banco::conectar on the shared connection, and then compares what the program did with what the
 * superuser reads through consultar. Where both engines must agree, the same statements run on an
 * agenda file and the two lists of rows are compared. Tests share the server, the temporary folder
 * and the program's global state, so cleanup closes the shared connection, drops the notice
 * handler and starts the server again if a test left it stopped.
 */
#include "ambiente.h"
#include "plataformafalsa.h"
#include "gravadorexterno.h"
#include "servidorpostgres.h"

#include "banco.h"
#include "listatabela.h"
#include "janelas.h"
#include "frmcontato.h"
#include "frmestagenda.h"
#include "conexao.h"
#include "configuracoes.h"
#include "importacao.h"
#include "frmenviar.h"
#include "motor.h"
#include "postgres.h"
#include "sqlitefuncoes.h"

#include <QBuffer>
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <thread>

namespace {

// A connection of the test's own, dropped at the end of the scope.
class Ligacao
{
public:
    // Keeps the name alone; the connection itself is registered by whoever opens under this name,
    // such as Postgres::abrirConexao or Banco::abrir. A name can be used again once the earlier
    // Ligacao is gone, which the loops that open the same name twice count on.
    explicit Ligacao(QString nome) : m_nome(std::move(nome)) {}
    // Qt warns, and the queries stop working, if a connection is removed while a QSqlDatabase or
    // QSqlQuery still uses it. Locals are destroyed in reverse order, so declare the Ligacao
    // before the handles and queries made from it.
    ~Ligacao() { QSqlDatabase::removeDatabase(m_nome); }
    // A copy would remove the connection of the same name at the end of its own scope, under the
    // one still using it.
    Ligacao(const Ligacao &) = delete;
    Ligacao &operator=(const Ligacao &) = delete;
    const QString &nome() const { return m_nome; }
    // The false keeps Qt from opening a closed connection on the way. Without it, a check such as
    // !servidor.db().isOpen() after a refused opening could itself reopen the connection.
    QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }

private:
    QString m_nome;
};

// The whole refusal, compared letter by letter with what the program tells, both when it tests a
// server and when it opens one. A change to the program's wording has to be made here too.
QString alheio(const QString &banco)
{
    return QStringLiteral("o banco de dados \"%1\" no servidor não é do Lumaro: ele tem tabelas de outro programa."
                          " Indique um banco de dados vazio.")
        .arg(banco);
}

// Each row of `sql` on `db`, its columns joined by "|".
QStringList linhas(const QSqlDatabase &db, const QString &sql)
{
    // The query object is local, so it is gone before the caller's Ligacao removes the connection.
    QSqlQuery q(db);
    QStringList lidas;
    // A statement that fails is logged, not raised: next() then gives nothing and the list comes
    // back empty, so the caller's comparison fails with the reason in the log.
    if (!q.exec(sql))
        qWarning().noquote() << sql << q.lastError().text();
    while (q.next()) {
        QStringList colunas;
        for (int i = 0; i < q.record().count(); ++i)
            colunas << q.value(i).toString();
        // NULL and an empty text both read as "" here; use celulas where the difference matters.
        // Booleans from the server read as "true" and "false", which the import test compares.
        lidas << colunas.join(u'|');
    }
    return lidas;
}

// Each row of `sql` on `db`, each value as "∅" for NULL, "x" and its hex digits for bytes, or its text,
// joined by "|"; the columns named in `nulas` read as NULL.
QStringList celulas(const QSqlDatabase &db, const QString &sql, const QStringList &nulas = {})
{
    // Stricter than linhas: it tells NULL from an empty text and shows bytes whole, zero bytes
    // included, so that a row of the file and a row of the server are equal here only if their
    // values are.
    QSqlQuery q(db);
    QStringList lidas;
    if (!q.exec(sql))
        qWarning().noquote() << sql << q.lastError().text();
    while (q.next()) {
        QStringList colunas;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant valor = q.value(i);
            // NULL is asked for first, since a NULL in a column of bytes may still carry the byte
            // type and would then read as a bare "x". With the bytes 00 ff the cell is "x00ff".
            // The names in nulas are matched as the driver gives them, letter case included.
            colunas << (valor.isNull() || nulas.contains(q.record().fieldName(i)) ? QStringLiteral("∅")
                        : valor.typeId() == QMetaType::QByteArray     ? u'x' + QString::fromLatin1(valor.toByteArray().toHex())
                                                                      : valor.toString());
        }
        lidas << colunas.join(u'|');
    }
    return lidas;
}

// The password of the files that arquivoComAgenda makes and origem names; the test of a wrong
// password replaces it in the Banco::Arquivo before sending.
const QString SenhaDoArquivo = QStringLiteral("senha do arquivo");
// A collator newer than any this program has: its keys are kept in the file, and mean nothing here.
const QString ChavesMaisNovas = QStringLiteral("pt_BR 999.0; unicode 99; formato 9");

// How a sending went, on one line, for a test to compare: what it sent, and how it failed.
QString resultado(const Banco::Envio &envio)
{
    // A sending that went well gives its counts alone, as "23/3/3". A cancellation, a doubtful
    // commit or an error is added after "; ", so one comparison with the counts also proves that
    // none of them happened.
    QStringList partes = {QStringLiteral("%1/%2/%3").arg(envio.contatos).arg(envio.compromissos).arg(envio.grupos)};
    if (envio.cancelado)
        partes << QStringLiteral("cancelado");
    if (envio.incerto)
        partes << QStringLiteral("incerto");
    if (!envio.erro.isEmpty())
        partes << envio.erro;
    return partes.join(QLatin1String("; "));
}

} // namespace

// Qt Test calls the private slots in the order they are declared, and runs a slot once for each
// row its "_data" twin adds, with cleanup after each run. The members live through the whole run,
// so a test must not count on finding them as new.
class tst_servidor : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServidorPostgres> pg;
    // Shared by the tests and removed with the object. Files made here need names of their own, or
    // must be removed by the test that made them, as the search test does with busca.mdb before
    // its next row.
    QTemporaryDir pasta;
    // Counts on through the whole run and is not set back, so that the names "teste 1", "teste 2"
    // and so on do not repeat on the one server.
    int bancos = 0;

    // The role that owns the program's tables and may write. An empty name stands for the server's
    // first database, the one most rows of testarServidor use.
    Banco::Servidor dono(const QString &banco = {}) const
    {
        return pg->servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono, banco);
    }
    // A role that can read the tables once the owner has made them but may not write; the tests
    // use it to see that a refusal is told and leaves nothing behind.
    Banco::Servidor leitor(const QString &banco = {}) const
    {
        return pg->servidor(ServidorPostgres::Leitor, ServidorPostgres::SenhaLeitor, banco);
    }
    // A database of its own for each test, so that none sees another's schema; the test stops when the
    // server cannot make it.
    QString novoBanco()
    {
        // The space in the name is part of the test: a connection string has to quote it, so the
        // openings here go through that quoting too.
        const QString nome = QStringLiteral("teste %1").arg(++bancos);
        if (!pg->criarBanco(nome))
            qFatal("cannot make the database %s", qPrintable(nome));
        return nome;
    }
    // The settings choose the owner on `banco` and the program opens it, until the guard goes and
    // clears them.
    auto abrirPelasConfiguracoes(const QString &banco)
    {
        // The settings come first, since ConectarBanco opens what they name and the windows under
        // test connect through them again later.
        Ambiente::usarServidor(dono(banco));
        ConectarBanco();
        // The caller must keep the returned guard in a variable until its windows are closed. Left
        // as a temporary, it would clear the settings at the end of that same statement.
        return qScopeGuard([] { Ambiente::limpar(); });
    }
    // What the superuser reads from `banco`, rows on lines, columns joined by "|".
    QString consultar(const QString &banco, const QString &sql)
    {
        // Goes through the server helper and not through the program's code, so what the program
        // wrote is read back by other means.
        QString saida;
        if (!pg->executar(sql, banco, &saida))
            return QStringLiteral("(failed)");
        // An empty answer is a valid result, as relacoes gives for a database with no tables, so a
        // failure returns the text "(failed)" and cannot be taken for it.
        return saida;
    }
    // Every relation outside the system's schemas, for a database that must be left as it was.
    QString relacoes(const QString &banco)
    {
        // Lists indexes, sequences and views along with the tables, each with its kind, as
        // "public.agenda:r", so a leftover of any of them changes the text. The doubled backslash
        // reaches the server as one and makes the underscore literal, which leaves out schemas
        // such as pg_toast.
        return consultar(banco, QStringLiteral("SELECT n.nspname || '.' || c.relname || ':' || c.relkind::text FROM pg_class c"
                                               " JOIN pg_namespace n ON n.oid = c.relnamespace"
                                               " WHERE n.nspname NOT IN ('pg_catalog', 'information_schema')"
                                               " AND n.nspname NOT LIKE 'pg\\_%' ORDER BY 1"));
    }

    // The database comTabela made last, kept for tests that go on to run the superuser's
    // statements in it.
    QString m_banco;
    // A database of its own opened on `ligacao` as its owner, with the schema and, beside it, a table
    // `t` of 3000 rows (ids 1 to 3000, every even one with a note).
    QSqlDatabase comTabela(const Ligacao &ligacao)
    {
        m_banco = novoBanco();
        // The Falha counts as true when the opening failed. On failure an invalid QSqlDatabase
        // goes back, whose isOpen() is false, which is what the callers check. The superuser makes
        // t, so the table has to be given to the owner's role before the owner can use it. The "%
        // 2" in the statement has a space before its digit, so arg() does not take it for a
        // marker.
        if (Postgres::abrirConexao(ligacao.nome(), dono(m_banco))
            || !pg->executar(QStringLiteral("CREATE TABLE t (id bigint PRIMARY KEY, nome text, nota text);"
                                            " INSERT INTO t SELECT i, 'Nome ' || i, CASE WHEN i % 2 = 0 THEN 'par' END"
                                            " FROM generate_series(1, 3000) i; ALTER TABLE t OWNER TO \"%1\"")
                                 .arg(ServidorPostgres::Dono),
                             m_banco))
            return {};
        return ligacao.db();
    }

    // Gives each file a number of its own, so that files made by several tests and data rows stand
    // side by side in the folder.
    int arquivos = 0;
    // An agenda file as the program leaves it after some use, of `extras` plain contacts and then a few
    // whose texts hold what COPY must escape, NULLs and empty texts, appointments, groups (the last one
    // a keyless case-duplicate, as an older file may carry), notes, and a last contact removed; every key
    // column filled, as an opening fills them. "" when it cannot be made.
    QString arquivoComAgenda(int extras, const QString &versaoChaves = {})
    {
        // The name is new on each call, so Banco::abrir below creates a file and does not find one
        // from an earlier row.
        const QString caminho = pasta.filePath(QStringLiteral("agenda %1.mdb").arg(++arquivos));
        {
            // The block closes this first connection before the file is opened again below under
            // the same connection name.
            const Ligacao arquivo(QStringLiteral("preparo"));
            if (!Banco::abrir(arquivo.nome(), caminho, SenhaDoArquivo, true).isEmpty())
                return {};
            QSqlDatabase db = arquivo.db();
            QSqlQuery q(db);
            // One query object is prepared again for each statement, and the values are bound in
            // the order of their question marks. A failure is logged with its SQL and returned as
            // false, which stops the chain of && that follows.
            auto executar = [&q](const QString &sql, const QVariantList &valores = {}) {
                q.prepare(sql);
                for (const QVariant &valor : valores)
                    q.addBindValue(valor);
                if (!q.exec())
                    qWarning().noquote() << sql << q.lastError().text();
                return !q.lastError().isValid();
            };
            // An invalid QVariant is bound as NULL, while "" is bound as an empty text. Both are
            // among the contacts, so that a copy that mixes them up shows.
            const QVariant nulo;
            const QString contato = QStringLiteral("INSERT INTO agenda (nome, grupo, tipo, cpf, nascimento, cidade, bairro,"
                                                   " endereco, email, local, adicionais) VALUES (?,?,?,?,?,?,?,?,?,?,?)");
            // One transaction holds the whole agenda, which keeps thousands of inserts quick. Each
            // step runs only while ok is true, and the commit is the last of them, so a file is
            // never left half filled and taken as good.
            bool ok = db.transaction();
            // Cities repeat after 97 contacts: the 1st and the 98th both have "Cidade 1 ". Most of
            // the texts end in a space or are a lone space, the way this agenda stores its fields.
            for (int i = 1; ok && i <= extras; ++i)
                ok = executar(contato, {QStringLiteral("Contato %1").arg(i), QStringLiteral("Família "), "f",
                                        QStringLiteral("%1 ").arg(i), "1990/01/01 ", QStringLiteral("Cidade %1 ").arg(i % 97),
                                        " ", " ", " ", "", " "});
            // Adds three contacts that stay and one that is removed: with 20 extras the kept ones
            // have the codes 21 to 23, while the file's sequence stands at 24. The picture's
            // length is given because its bytes hold a zero, where a plain string would end: ten
            // bytes, 89 50 4e 47 00 5c 4e 0a 09 ff.
            ok = ok
                 && executar(contato, {QStringLiteral("Ana\tde Tal"), "Amigos ", "f", nulo, "1980/02/29 ", "São Paulo ",
                                       QStringLiteral("D'Ávila \"Centro\" "), QStringLiteral("Rua\t10\r\nfundos "), "", nulo,
                                       QStringLiteral("C:\\pasta\\N \\N \\. fim\nlinha 2\r\n\\x00ff ")})
                 && executar(contato, {QStringLiteral("Érica Ção"), "AMIGOS ", "j", "\\", "", "\t", "\r", "\n", "  ", "", "'"})
                 && executar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {QStringLiteral("zé")})
                 && executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Removido')"))
                 && executar(QStringLiteral("DELETE FROM agenda WHERE nome = 'Removido'"))
                 && executar(QStringLiteral("INSERT INTO compromisso (Data, hora, Titulo, local, descricao) VALUES (?,?,?,?,?)"),
                             {"2025/03/01", "14:00 ", QStringLiteral("Reunião\tsemanal"), "Sala \\2 ", "pauta:\n- um\n- dois "})
                 && executar(QStringLiteral("INSERT INTO compromisso (Data, Titulo) VALUES ('2025/12/25', 'Natal')"))
                 && executar(QStringLiteral("INSERT INTO compromisso (Data, hora, Titulo, local, descricao) VALUES ('', '', '', '', '')"))
                 && executar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Amigos'), ('Família'), ('AMIGOS')"))
                 && executar(QStringLiteral("UPDATE anotacoes SET texto = ? WHERE mes = 'MARÇO'"), {QStringLiteral("Carnaval\t\\o/\nbloco")})
                 && executar(QStringLiteral("UPDATE anotacoes SET texto = ? WHERE mes = 'DEZEMBRO'"), {QStringLiteral("Natal\r\n")})
                 && executar(QStringLiteral("INSERT INTO foto (nome, dados) VALUES (?, ?)"),
                             {QStringLiteral("a1.png"), QByteArray("\x89PNG\0\\N\n\t\xff", 10)})
                 && db.commit();
            if (!ok)
                return {};
        }
        // The next opening fills the keys, all but the duplicate group's, which stays without one.
        {
            const Ligacao arquivo(QStringLiteral("preparo"));
            // The collator version is written over only after the opening has filled the keys. The
            // file then holds this program's keys under a version that is not its own, so whoever
            // reads it has to leave them aside.
            if (!Banco::abrir(arquivo.nome(), caminho, SenhaDoArquivo, false).isEmpty()
                || (!versaoChaves.isEmpty()
                    && !QSqlQuery(arquivo.db()).exec(QStringLiteral("UPDATE chaves SET versao = '%1'").arg(versaoChaves))))
                return {};
        }
        return caminho;
    }
    // The false is what the tests pass for a file that is already there; those that make a new
    // file through Banco::conectar pass true.
    Banco::Arquivo origem(const QString &caminho) const { return {caminho, false, SenhaDoArquivo}; }
    // A database of its own with the schema made, as the owner opening it first leaves it.
    QString bancoComEsquema()
    {
        // The owner's connection is dropped before the name is returned, so callers start with no
        // session of their own on the database. qFatal is used because QVERIFY would leave only
        // this function and let the test go on.
        const QString banco = novoBanco();
        const Ligacao servidor(QStringLiteral("esquema"));
        if (Postgres::abrirConexao(servidor.nome(), dono(banco)))
            qFatal("cannot give %s the schema", qPrintable(banco));
        return banco;
    }
    // Every row of the agenda's tables and where each key sequence stands, for a server that must be
    // left as it was.
    QString estado(const QString &banco)
    {
        // string_agg gives NULL for an empty table and concat_ws leaves NULLs out, so an empty
        // agenda reads as its months and its sequences alone. The sequences matter because a
        // rollback does not give back a key that nextval took: a failed sending that drew keys
        // would show here though its rows were gone. One not used yet reads as "-".
        return consultar(banco, QStringLiteral(
            "SELECT concat_ws(' / ', (SELECT string_agg(t::text, ';' ORDER BY t.\"código\") FROM agenda t),"
            " (SELECT string_agg(t::text, ';' ORDER BY t.codigo) FROM compromisso t),"
            " (SELECT string_agg(t::text, ';' ORDER BY t.\"código\") FROM grupo t),"
            " (SELECT string_agg(t::text, ';' ORDER BY t.mes) FROM anotacoes t),"
            " (SELECT string_agg(sequencename || '=' || coalesce(last_value::text, '-'), ',' ORDER BY sequencename)"
            " FROM pg_sequences))"));
    }

private slots:
    void initTestCase();
    void cleanup();
    void esquemaCriadoUmaVez();
    void esquemaComoODoArquivo();
    void chavesEsvaziadasPelosGatilhos();
    void reaberturaMantemDados();
    void bancoAlheioRecusado_data();
    void bancoAlheioRecusado();
    void versaoMaisNovaRecusada();
    void buscaPeloIndiceDeTrigramas();
    void gravacaoDesfeitaNaoEhConfirmada();
    void versaoAntigaAtualizada_data();
    void versaoAntigaAtualizada();
    void testarServidor_data();
    void testarServidor();
    void leitorAbreSemGravar();
    void errosDeComandos_data();
    void errosDeComandos();
    void codigosDoServidor_data();
    void codigosDoServidor();
    void marcadoresNumerados_data();
    void marcadoresNumerados();
    void leituraEmLotes_data();
    void leituraEmLotes();
    void leiturasAoMesmoTempo();
    void leituraQueFalha();
    void noticiasDeOutraConexao();
    void comandoPreparado();
    void buscaComoNoArquivo_data();
    void buscaComoNoArquivo();
    void gravarNoServidor();
    void servidorReiniciado();
    void servidorForaDoAr();
    void mudancasDeOutroPc();
    void copiaDeSegurancaDoServidor();
    void insercaoEmLote();
    void linhaTravadaPorOutroPc();
    void restauracaoNoServidor();
    void listaDeContatosNoServidor();
    void estatisticasNoServidor();
    void variosProgramasNoServidor_data();
    void variosProgramasNoServidor();
    void importacaoNoServidor();
    void agendaEnviada_data();
    void agendaEnviada();
    void envioRecusado_data();
    void envioRecusado();
    void envioInterrompido_data();
    void envioInterrompido();
    void janelaDoEnvio_data();
    void janelaDoEnvio();
};

// A failure here makes Qt Test skip the test functions, so none of them checks again that the
// server came up.
void tst_servidor::initTestCase()
{
    // Only what each test sets reaches libpq: no PG* variable of the person's, no password file.
    for (const QString &variavel : QProcessEnvironment::systemEnvironment().keys())
        if (variavel.startsWith(QLatin1String("PG")))
            qunsetenv(variavel.toUtf8().constData());
    // Clearing the variables is not enough, since libpq would then look for the password file in
    // the person's home folder. Pointed at a file that does not exist, it finds no password there.
    qputenv("PGPASSFILE", QFile::encodeName(pasta.filePath(QStringLiteral("nenhum"))));
    // Made after the environment is clean, so that whatever it starts inherits none of the removed
    // variables.
    pg = std::make_unique<ServidorPostgres>();
    QVERIFY2(pg->falha().isEmpty(), qPrintable(pg->falha()));
}

// Runs after a failed test too. QVERIFY and QCOMPARE leave a test at once, so whatever must be put
// right for the next one belongs here and not at a test's end.
void tst_servidor::cleanup()
{
    Banco::fechar();
    // The handlers that tests install hold references to their local variables, which no longer
    // exist by now; a notice told later would write to them.
    Banco::definirAviso({});
    // A test that stopped the server leaves it running again for the next.
    if (pg && pg->falha().isEmpty() && !pg->rodando())
        QVERIFY(pg->iniciar());
}

// Two programs opening an empty database together must make the schema once. A third session holds
// the advisory lock they both need until both are seen waiting, so the race happens on each run
// and not by luck.
void tst_servidor::esquemaCriadoUmaVez()
{
    const QString banco = novoBanco();
    // The superuser holds the schema's lock, so that both openings find the database empty and wait for
    // it at the same moment; the one that gets it second must find the schema made.
    Banco::Servidor superusuario = pg->servidor(QStringLiteral("postgres"), {}, banco);
    // The superuser comes in through the cluster's Unix socket, where the empty password given
    // above is enough.
    superusuario.endereco = pg->pastaSocket();
    // Declared outside the block below, because the lock belongs to the session: it lasts as long
    // as this connection does, although the query that took it is gone.
    Ligacao trava(QStringLiteral("trava"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), trava.nome());
        db.setHostName(superusuario.endereco);
        db.setPort(superusuario.porta);
        db.setDatabaseName(banco);
        db.setUserName(superusuario.usuario);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(Postgres::ChaveDoEsquema)));
    }
    auto esperando = [&] {
        // Counts the sessions that asked for an advisory lock and did not get it; "2" means that
        // both programs have reached the lock.
        return linhas(trava.db(), QStringLiteral("SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND NOT granted"));
    };
    QString falhas[2];
    std::thread programas[2];
    for (int i = 0; i < 2; ++i)
        programas[i] = std::thread([&, i] {
            // A Qt database connection may be used only in the thread that made it, so each thread
            // opens and removes its own, under its own name. The threads write to different
            // elements of falhas, which are read after both have been joined.
            const QString nome = QStringLiteral("programa-%1").arg(i);
            falhas[i] = Postgres::abrirConexao(nome, dono(banco)).texto;
            QSqlDatabase::removeDatabase(nome);
        });
    // If the wait below fails, the test returns with both threads still blocked, and destroying a
    // std::thread that was not joined ends the process. The guard frees the lock first, without
    // which the joins would wait for ever.
    auto soltar = qScopeGuard([&] {
        QSqlQuery(trava.db()).exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        for (std::thread &programa : programas)
            programa.join();
    });
    QTRY_COMPARE_WITH_TIMEOUT(esperando(), QStringList({"2"}), 5000);
    // From here the same two steps are done by hand, so that a failed unlock is reported.
    soltar.dismiss();
    QVERIFY(QSqlQuery(trava.db()).exec(QStringLiteral("SELECT pg_advisory_unlock_all()")));
    for (std::thread &programa : programas)
        programa.join();

    QCOMPARE(falhas[0], QString());
    QCOMPARE(falhas[1], QString());
    // A schema made twice would leave two version rows, which would read as two lines and not
    // match. The twelve months checked next are also written by whoever makes the schema.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT versao FROM lumaro_versao")), QString::number(Postgres::VersaoEsquema));
    QCOMPARE(consultar(banco, QStringLiteral("SELECT count(*) FROM anotacoes")), QStringLiteral("12"));
    QCOMPARE(consultar(banco, QStringLiteral("SELECT versao FROM chaves")), Banco::versaoChaves());
}

// Opens a new database on the server and a new file, then compares their months, indexes and
// columns, so a change to one engine's schema that is not made in the other fails here.
void tst_servidor::esquemaComoODoArquivo()
{
    const QString banco = novoBanco();
    {
        // The block ends the program's connection before the superuser looks at the database.
        const Ligacao servidor(QStringLiteral("servidor"));
        QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    }
    // The file's schema, as the SQLite engine makes it.
    const QString arquivo = pasta.filePath(QStringLiteral("dados.mdb"));
    const Ligacao sqlite(QStringLiteral("arquivo"));
    QCOMPARE(Banco::abrir(sqlite.nome(), arquivo, QStringLiteral("senha"), true), QString());
    // Both sides are read in the order the rows were stored, by ctid on the server and by rowid in
    // the file. That works because the months have just been inserted and none was updated, which
    // on the server would move its row.
    const QSqlDatabase db = sqlite.db();

    // The months in the same order with the same texts, the same indexes, the same columns in each table
    // (by name without regard to case, as the program's SQL names them).
    QCOMPARE(consultar(banco, QStringLiteral("SELECT mes || '|' || texto FROM anotacoes ORDER BY ctid")).split(u'\n'),
             linhas(db, QStringLiteral("SELECT mes, texto FROM anotacoes ORDER BY rowid")));
    // The server alone has the trigram index that serves a search on the name.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 'public'"
                                             " AND indexname NOT LIKE '%\\_pkey' AND indexname <> 'agenda_nome_trigramas'"
                                             " ORDER BY 1"))
                 .split(u'\n'),
             linhas(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite%'"
                                       " ORDER BY 1")));
    // A table added to both schemas has to be added to this list, or its columns go uncompared.
    for (const QString tabela : {"agenda", "compromisso", "grupo", "anotacoes", "chaves", "foto"}) {
        // PostgreSQL turns unquoted names into lower case while SQLite keeps them as declared, so
        // the file's names are lowered before the comparison. The position is compared as well as
        // the name.
        QStringList noArquivo = linhas(db, QStringLiteral("SELECT lower(name) FROM pragma_table_info('%1') ORDER BY cid").arg(tabela));
        QCOMPARE(consultar(banco, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = '%1'"
                                                 " ORDER BY ordinal_position").arg(tabela))
                     .split(u'\n'),
                 noArquivo);
    }
    // The keys given by the server, never again after their row is gone; the sort key holds any byte.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT table_name || '.' || column_name || ':' || data_type FROM"
                                             " information_schema.columns WHERE is_identity = 'YES'"
                                             " OR column_name IN ('ordem_nome', 'nome', 'dados', 'uid') ORDER BY 1")),
             QStringLiteral("agenda.código:bigint\nagenda.nome:text\nagenda.ordem_nome:bytea\ncompromisso.codigo:bigint\n"
                            "compromisso.uid:text\nfoto.dados:bytea\nfoto.nome:text\ngrupo.código:bigint\ngrupo.nome:text"));
    // Identity keys come from a sequence that deleting rows does not turn back: Ana takes 1 and is
    // removed, and Bia takes 2. A key that came back could make something that still names the old
    // contact point to another.
    QCOMPARE(consultar(banco, QStringLiteral("INSERT INTO agenda (nome) VALUES ('Ana') RETURNING \"código\"")),
             QStringLiteral("1"));
    QVERIFY(pg->executar(QStringLiteral("DELETE FROM agenda"), banco));
    QCOMPARE(consultar(banco, QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bia') RETURNING \"código\"")),
             QStringLiteral("2"));
    // The date and the title are named as the program's SQL names them, in any letter case.
    QVERIFY(pg->executar(QStringLiteral("INSERT INTO compromisso (Data, Titulo) VALUES ('2025/03/01', 'Reunião')"), banco));
    // The names are written in three different letter cases, unquoted, and have to find the same
    // columns.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT codigo || ' ' || data || ' ' || TITULO FROM compromisso")),
             QStringLiteral("1 2025/03/01 Reunião"));
}

// Triggers empty a stored key when the text it was made from changes without it, because the
// server cannot make the keys itself; an emptied key marks the row for the program to fill.
void tst_servidor::chavesEsvaziadasPelosGatilhos()
{
    const QString banco = novoBanco();
    {
        const Ligacao servidor(QStringLiteral("servidor"));
        QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    }
    // An insert that brings its keys keeps them: the triggers must not empty what the program has
    // just computed.
    QVERIFY(pg->executar(QStringLiteral("INSERT INTO agenda (nome, grupo, ordem_nome, chave_grupo)"
                                        " VALUES ('Ana', 'Amigos', '\\x00ff', 'amigos');"
                                        " INSERT INTO grupo (nome, chave) VALUES ('Amigos', 'amigos')"),
                         banco));
    // Shows the contact's sort key in hex, its group key and the group's own key, in that order,
    // with "-" for NULL.
    auto chaves = [&] {
        return consultar(banco, QStringLiteral("SELECT coalesce(encode(ordem_nome, 'hex'), '-') || ' '"
                                               " || coalesce(chave_grupo, '-') || ' ' || (SELECT coalesce(chave, '-') FROM grupo)"
                                               " FROM agenda"));
    };
    QCOMPARE(chaves(), QStringLiteral("00ff amigos amigos"));
    // Another tool writes a name: only the keys made from it are emptied, for the program to fill.
    QVERIFY(pg->executar(QStringLiteral("UPDATE agenda SET nome = 'Ana Maria'"), banco));
    QCOMPARE(chaves(), QStringLiteral("- amigos amigos"));
    QVERIFY(pg->executar(QStringLiteral("UPDATE agenda SET grupo = 'Família'"), banco));
    QCOMPARE(chaves(), QStringLiteral("- - amigos"));
    QVERIFY(pg->executar(QStringLiteral("UPDATE grupo SET nome = 'Colegas'"), banco));
    QCOMPARE(chaves(), QStringLiteral("- - -"));
    // The name is not changed here, so the sort key written together with the city stays: the
    // first key goes from "-" to "01" and the other two remain empty.
    QVERIFY(pg->executar(QStringLiteral("UPDATE agenda SET cidade = 'Recife ', ordem_nome = '\\x01'"), banco));
    QCOMPARE(chaves(), QStringLiteral("01 - -"));
}

void tst_servidor::reaberturaMantemDados()
{
    const QString banco = novoBanco();
    // The first round makes the schema and writes; the second finds it made and must write nothing
    // over it. Each round has a connection name of its own.
    for (int vez = 0; vez < 2; ++vez) {
        const Ligacao servidor(QStringLiteral("servidor-%1").arg(vez));
        QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
        if (vez == 0) {
            // The query is local to this block, so it is gone before the round's Ligacao removes
            // the connection.
            QSqlQuery q(servidor.db());
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO agenda (nome, cidade) VALUES (?, ?)")));
            q.addBindValue(QStringLiteral("João D'Ávila"));
            q.addBindValue(QStringLiteral("São Paulo "));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            QVERIFY(QSqlQuery(servidor.db()).exec(QStringLiteral("UPDATE anotacoes SET texto = 'Carnaval' WHERE mes = 'MARÇO'")));
        }
    }
    QCOMPARE(consultar(banco, QStringLiteral("SELECT nome || '|' || cidade FROM agenda")), QStringLiteral("João D'Ávila|São Paulo "));
    QCOMPARE(consultar(banco, QStringLiteral("SELECT count(*) || ' ' || string_agg(texto, '') FROM anotacoes")),
             QStringLiteral("12 Carnaval"));
    // One version row after two openings: the second neither added another nor changed its number.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT count(*) || ' ' || max(versao) FROM lumaro_versao")),
             QStringLiteral("1 %1").arg(Postgres::VersaoEsquema));
}

// Each row leaves a database that must not be taken for the program's. Some hold foreign tables or
// views, one a table that merely has the name of one of ours, and the last three hold the version
// table itself with two rows, no row, or a number that is not accepted.
void tst_servidor::bancoAlheioRecusado_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("tabela de outro programa") << "CREATE TABLE clientes (id integer PRIMARY KEY, nome text)";
    QTest::newRow("tabela de mesmo nome sem versão") << "CREATE TABLE agenda (nome text)";
    QTest::newRow("tabela em outro esquema") << "CREATE SCHEMA erp; CREATE TABLE erp.pedidos (id integer)";
    QTest::newRow("só uma visão") << "CREATE VIEW resumo AS SELECT 1 AS um";
    QTest::newRow("versão repetida") << "CREATE TABLE lumaro_versao (versao integer NOT NULL);"
                                         " INSERT INTO lumaro_versao VALUES (3), (3)";
    QTest::newRow("versão vazia") << "CREATE TABLE lumaro_versao (versao integer NOT NULL)";
    QTest::newRow("versão que nunca houve") << "CREATE TABLE lumaro_versao (versao integer NOT NULL);"
                                                " INSERT INTO lumaro_versao VALUES (1)";
}

void tst_servidor::bancoAlheioRecusado()
{
    QFETCH(QString, sql);
    const QString banco = novoBanco();
    // Made by the owner, so that it may read what it finds.
    QVERIFY(pg->executar(QStringLiteral("SET ROLE %1; ").arg(ServidorPostgres::Dono) + sql, banco));
    const QString antes = relacoes(banco);

    // Testing a server and opening it have to give the same answer, and neither may create
    // anything on a database that is not the program's.
    QCOMPARE(Banco::testarServidor(dono(banco)), alheio(banco));
    const Ligacao servidor(QStringLiteral("servidor"));
    const Banco::Falha falha = Postgres::abrirConexao(servidor.nome(), dono(banco));
    QCOMPARE(falha.texto, alheio(banco));
    // Trying again would change nothing, so the failure must not be marked as one that may pass.
    QVERIFY(!falha.passageira);
    QVERIFY(!servidor.db().isOpen());
    QCOMPARE(relacoes(banco), antes);
}

// A schema newer than the program knows is refused to the owner and the reader alike, and its
// version number stays as found, so that the newer program can go on using it.
void tst_servidor::versaoMaisNovaRecusada()
{
    const QString banco = novoBanco();
    {
        const Ligacao servidor(QStringLiteral("servidor"));
        QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    }
    QVERIFY(pg->executar(QStringLiteral("UPDATE lumaro_versao SET versao = versao + 1"), banco));
    const QString mensagem = QStringLiteral("o banco de dados foi criado por uma versão mais nova do Lumaro.");
    QCOMPARE(Banco::testarServidor(dono(banco)), mensagem);
    // Both rounds use the same connection name, which works because the Ligacao of the first is
    // destroyed before the second begins.
    for (const Banco::Servidor &quem : {dono(banco), leitor(banco)}) {
        const Ligacao servidor(QStringLiteral("servidor"));
        const Banco::Falha falha = Postgres::abrirConexao(servidor.nome(), quem);
        QCOMPARE(falha.texto, mensagem);
        QVERIFY(!falha.passageira);
    }
    QCOMPARE(consultar(banco, QStringLiteral("SELECT versao FROM lumaro_versao")), QString::number(Postgres::VersaoEsquema + 1));
}

void tst_servidor::buscaPeloIndiceDeTrigramas()
{
    const QString banco = novoBanco();
    const Ligacao servidor(QStringLiteral("servidor"));
    QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    // The program's LIKE, inlined, is the indexed expression: a search on the name need not read the table.
    QSqlQuery q(servidor.db());
    // On an empty table the planner would prefer to read the whole table, which says nothing about
    // the index. The setting makes that choice costly but does not forbid it: if the index could
    // not serve the search, the plan would still show a sequential scan and the check below would
    // fail. It holds for this session alone.
    QVERIFY(q.exec(QStringLiteral("SET enable_seqscan = off")));
    QVERIFY2(q.exec(QStringLiteral("EXPLAIN SELECT nome FROM agenda WHERE nome LIKE '%Conceição%'")), qPrintable(q.lastError().text()));
    QStringList plano;
    while (q.next())
        plano << q.value(0).toString();
    QVERIFY2(plano.join(u'\n').contains(QStringLiteral("agenda_nome_trigramas")), qPrintable(plano.join(u'\n')));
}

// In PostgreSQL an error spoils the whole transaction, and a later COMMIT rolls it back without
// reporting an error. The store has to notice this itself, or a save would be told as done with
// nothing written.
void tst_servidor::gravacaoDesfeitaNaoEhConfirmada()
{
    bool passageira = false;
    const QString banco = novoBanco();
    QCOMPARE(Banco::conectar(dono(banco), &passageira), QString());
    QString erro;
    QVERIFY2(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Amigos')"), {}, &erro), qPrintable(erro));
    // Another tool adds the same group in other letters: it keeps no key, and the saves go on.
    QVERIFY(pg->executar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('AMIGOS')"), banco));
    // Saving fills the keys that are missing. The second group cannot take "amigos", which the
    // first already holds, so it stays without a key, and that must not stop the contact from
    // being saved.
    QVERIFY2(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome, grupo) VALUES ('Ana', 'Amigos ')"), {}, &erro),
             qPrintable(erro));
    QCOMPARE(consultar(banco, QStringLiteral("SELECT nome FROM agenda")), QStringLiteral("Ana"));
    QCOMPARE(consultar(banco, QStringLiteral("SELECT nome FROM grupo WHERE chave IS NULL")), QStringLiteral("AMIGOS"));
    // A failure that a step lets pass has undone the server's transaction: the save is not told as done.
    QVERIFY(!Banco::escrever(
        [](QSqlDatabase &db, QString &) {
            // This insert is valid by itself; the next one fails because its text is no number.
            // The step ignores both results and returns true, so the refusal can only come from
            // the store's look at the transaction.
            QSqlQuery(db).exec(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bia')"));
            QSqlQuery(db).exec(QStringLiteral("INSERT INTO agenda (\"código\") VALUES ('não é um número')"));
            return true;
        },
        &erro));
    QCOMPARE(erro, QStringLiteral("o servidor desfez a gravação depois de um erro; nada foi gravado."));
    // Only Ana is there: Bia, whose insert had worked, went with the rest of the transaction.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT count(*) FROM agenda")), QStringLiteral("1"));
}

void tst_servidor::versaoAntigaAtualizada_data()
{
    QTest::addColumn<int>("versao");
    QTest::addColumn<bool>("comoDono");
    QTest::newRow("versão 3, pelo dono") << 3 << true;
    QTest::newRow("versão 4, pelo dono") << 4 << true;
    QTest::newRow("versão 5, pelo dono") << 5 << true;
    // It may read every table, so the copy is made, then the upgrade is refused: nothing is left of either.
    QTest::newRow("versão 3, por um papel que só lê") << 3 << false;
    QTest::newRow("versão 4, por um papel que só lê") << 4 << false;
}

// An older schema is upgraded in place after the agenda is saved to a file beside the local one. A
// role that may not write gets as far as the copy and then has to leave both the database and the
// folder as they were.
void tst_servidor::versaoAntigaAtualizada()
{
    QFETCH(int, versao);
    QFETCH(bool, comoDono);
    const QString banco = novoBanco();
    {
        const Ligacao servidor(QStringLiteral("servidor"));
        QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    }
    // The schema of that version, with an agenda in it.
    QString antiga = versao < 5 ? QStringLiteral("ALTER TABLE compromisso DROP COLUMN uid;") : QString();
    if (versao == 3)
        antiga += QStringLiteral(" DROP TABLE foto; DROP INDEX agenda_ordem;"
                                 " CREATE INDEX agenda_ordem ON agenda (ordem_nome, nome);");
    QVERIFY(pg->executar(antiga
                             + QStringLiteral(" UPDATE lumaro_versao SET versao = %1;"
                                              " INSERT INTO agenda (nome, cidade) VALUES ('Ana', 'Recife ');"
                                              " INSERT INTO compromisso (Data, Titulo) VALUES ('2026/03/01', 'Reunião'),"
                                              " ('2026/03/02', 'Dentista');"
                                              " UPDATE anotacoes SET texto = 'Carnaval' WHERE mes = 'MARÇO'")
                                   .arg(versao),
                         banco));
    const QString antes = relacoes(banco);
    Banco::Servidor quem = comoDono ? dono(banco) : leitor(banco);
    // The copy carries this password, and the test opens it below with the same one.
    quem.senhaDasCopias = QStringLiteral("senha da agenda");
    // Asks for the name the copy will have before the opening makes it, so that its presence can
    // be checked afterwards; for version 3 the suffix asked for is ".mdb.v3".
    const QString copia = Banco::copiaDoServidor(quem, QStringLiteral(".mdb.v%1").arg(versao));
    QVERIFY(copia.startsWith(QFileInfo(Banco::caminhoLocal()).absolutePath()));

    const Ligacao servidor(QStringLiteral("servidor"));
    const Banco::Falha falha = Postgres::abrirConexao(servidor.nome(), quem);
    // The reader's rows end here, with the same relations, the same version number and no copy
    // left behind.
    if (!comoDono) {
        QVERIFY2(falha.texto.startsWith(QStringLiteral("não foi possível atualizar o banco de dados do servidor para esta"
                                                       " versão do Lumaro; ele não foi alterado: ")),
                 qPrintable(falha.texto));
        QVERIFY(!falha.passageira);
        QCOMPARE(relacoes(banco), antes);
        QCOMPARE(consultar(banco, QStringLiteral("SELECT versao FROM lumaro_versao")), QString::number(versao));
        QVERIFY(!QFileInfo::exists(copia));
        return;
    }
    QCOMPARE(falha.texto, QString());
    QCOMPARE(consultar(banco, QStringLiteral("SELECT versao FROM lumaro_versao")), QString::number(Postgres::VersaoEsquema));
    QCOMPARE(consultar(banco, QStringLiteral("SELECT count(*) FROM foto")), QStringLiteral("0"));
    // The index is compared by its definition because its name is the same in both versions: for
    // version 3 it was made above on the sort key and the name, and has to end up on the sort key
    // and the code.
    QVERIFY(consultar(banco, QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = 'agenda_ordem'"))
                .endsWith(QStringLiteral("(ordem_nome, \"código\")")));
    // Each appointment of before gets a calendar UID of its own, and so does one another tool adds.
    QVERIFY(pg->executar(QStringLiteral("INSERT INTO compromisso (Data, Titulo) VALUES ('2026/03/03', 'Feira')"), banco));
    // Counts the different UIDs and those shaped like a random UUID. "3 3" means that the two
    // older appointments and the one just inserted by the superuser each have a valid one of their
    // own.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT count(DISTINCT uid) || ' ' || count(*) FILTER (WHERE uid ~"
                                             " '^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$')"
                                             " FROM compromisso")),
             QStringLiteral("3 3"));
    // The agenda as it was, in a file of ours with the agenda's password, which a restore takes back.
    {
        // The block closes the copy before it is removed at the end of the test.
        const Ligacao arquivo(QStringLiteral("copia"));
        QCOMPARE(Banco::abrir(arquivo.nome(), copia, quem.senhaDasCopias, false), QString());
        // The bar is part of the SQL here, so each contact is one column. The space after Recife
        // has to survive the copy.
        QCOMPARE(linhas(arquivo.db(), QStringLiteral("SELECT nome || '|' || cidade FROM agenda")), QStringList({"Ana|Recife "}));
        QCOMPARE(linhas(arquivo.db(), QStringLiteral("SELECT texto FROM anotacoes WHERE mes = 'MARÇO'")),
                 QStringList({"Carnaval"}));
        // Each appointment has its UID in the copy, given by the copy where the server had none yet.
        QCOMPARE(linhas(arquivo.db(), QStringLiteral("SELECT Titulo || '|' || (length(uid) = 36) FROM compromisso"
                                                     " ORDER BY codigo")),
                 QStringList({"Reunião|1", "Dentista|1"}));
    }
    // Found done, the next opening keeps no copy of its own.
    const Ligacao outra(QStringLiteral("outra"));
    // A second upgrade would need a second copy, whose name would end in "-2"; its absence shows
    // that the second opening found nothing to do.
    QCOMPARE(Postgres::abrirConexao(outra.nome(), quem).texto, QString());
    QVERIFY(!QFileInfo::exists(copia + QStringLiteral("-2")));
    QVERIFY(QFile::remove(copia));
}

// Each row is one way of reaching, or failing to reach, the server. Of the failures, only the
// stopped server is one that a retry may mend.
void tst_servidor::testarServidor_data()
{
    QTest::addColumn<QString>("endereco"); // "socket": the cluster's Unix socket
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("banco"); // "" for the first one
    QTest::addColumn<QString>("modoTls");
    QTest::addColumn<QString>("ca"); // "servidor", "alheio", "falta" or ""
    QTest::addColumn<bool>("parado");
    QTest::addColumn<QString>("inicio"); // how the description starts; "" when the test passes
    QTest::addColumn<bool>("passageira");

    const QString dono = ServidorPostgres::Dono;
    const QString senha = ServidorPostgres::SenhaDono;
    // An unusual text, so that finding it in a message could only mean that the password was told.
    const QString errada = QStringLiteral("errada-Q7x");
    const QString recusada = QStringLiteral("usuário ou senha incorretos: ");
    const QString tls = QStringLiteral("a conexão segura com o servidor foi recusada: ");
    QTest::newRow("dono") << "127.0.0.1" << dono << senha << "" << "prefer" << "" << false << "" << false;
    QTest::newRow("dono sem TLS") << "127.0.0.1" << dono << senha << "" << "disable" << "" << false << "" << false;
    // verify-full also compares the host with the name in the certificate, so this row connects to
    // "localhost" and not to the numeric address.
    QTest::newRow("dono verify-full") << "localhost" << dono << senha << "" << "verify-full" << "servidor" << false << ""
                                      << false;
    QTest::newRow("leitor") << "127.0.0.1" << ServidorPostgres::Leitor << ServidorPostgres::SenhaLeitor << "" << "require"
                            << "" << false << "" << false;
    QTest::newRow("socket") << "socket" << dono << "" << "" << "prefer" << "" << false << "" << false;
    QTest::newRow("senha errada") << "127.0.0.1" << dono << errada << "" << "prefer" << "" << false << recusada << false;
    QTest::newRow("senha de outro") << "127.0.0.1" << dono << ServidorPostgres::SenhaLeitor << "" << "require" << ""
                                    << false << recusada << false;
    QTest::newRow("usuário desconhecido") << "127.0.0.1" << "ninguem" << errada << "" << "require" << "" << false
                                          << recusada << false;
    QTest::newRow("sem senha") << "127.0.0.1" << dono << "" << "" << "require" << "" << false << recusada << false;
    QTest::newRow("banco inexistente") << "127.0.0.1" << dono << senha << "nenhum" << "require" << "" << false
                                       << "o banco de dados não existe no servidor: " << false;
    QTest::newRow("servidor parado") << "127.0.0.1" << dono << senha << "" << "prefer" << "" << true
                                     << "não foi possível conectar ao servidor de banco de dados: " << true;
    QTest::newRow("autoridade alheia") << "127.0.0.1" << dono << senha << "" << "verify-full" << "alheio" << false << tls
                                       << false;
    QTest::newRow("autoridade que falta") << "127.0.0.1" << dono << senha << "" << "verify-ca" << "falta" << false << tls
                                          << false;
    // This refusal comes from the program itself, so the text ends with a full stop and no words
    // of the server follow it.
    QTest::newRow("modo desconhecido") << "127.0.0.1" << dono << senha << "" << "verify-tudo" << "" << false
                                       << "o modo de conexão segura \"verify-tudo\" não existe." << false;
}

// Runs the same settings through the connection test and then through a real opening, which have
// to give the same text. Rows that should pass end after the first.
void tst_servidor::testarServidor()
{
    QFETCH(QString, endereco);
    QFETCH(QString, usuario);
    QFETCH(QString, senha);
    QFETCH(QString, banco);
    QFETCH(QString, modoTls);
    QFETCH(QString, ca);
    QFETCH(bool, parado);
    QFETCH(QString, inicio);
    QFETCH(bool, passageira);

    Banco::Servidor servidor = pg->servidor(usuario, senha, banco);
    // The socket's folder is known only while the server exists, so the row holds a word in its
    // place.
    if (endereco == QLatin1String("socket"))
        endereco = pg->pastaSocket();
    servidor.endereco = endereco;
    servidor.modoTls = modoTls;
    // The authority from a folder whose name a connection string must quote.
    const QString pastaCa = pasta.filePath(QStringLiteral("autoridade d'o escritório"));
    QDir().mkpath(pastaCa);
    if (!ca.isEmpty()) {
        servidor.arquivoCa = pastaCa + QStringLiteral("/ca.crt");
        // The rows share this path and QFile::copy does not write over a file, so the certificate
        // of an earlier row goes first. For "falta" nothing is copied afterwards, and the path
        // names a file that is not there.
        QFile::remove(servidor.arquivoCa);
        if (ca != QLatin1String("falta"))
            QVERIFY(QFile::copy(ca == QLatin1String("servidor") ? pg->certificado() : pg->certificadoAlheio(),
                                servidor.arquivoCa));
    }
    if (parado)
        QVERIFY(pg->parar());

    const QString texto = Banco::testarServidor(servidor);
    if (inicio.isEmpty()) {
        QCOMPARE(texto, QString());
        return;
    }
    QVERIFY2(texto.startsWith(inicio), qPrintable(texto));
    // A prefix that ends in ": " promises the server's reason after it, so the text has to be
    // longer than the prefix.
    QVERIFY2(texto.size() > inicio.size() || !inicio.endsWith(QLatin1String(": ")), "the server's own words are missing");
    // The empty password is left out because each text contains the empty string.
    if (!senha.isEmpty())
        QVERIFY2(!texto.contains(senha), qPrintable(texto));
    // The program's own opening says the same, and whether a retry may mend it.
    const Ligacao conexao(QStringLiteral("servidor"));
    const Banco::Falha falha = Postgres::abrirConexao(conexao.nome(), servidor);
    QCOMPARE(falha.texto, texto);
    QCOMPARE(falha.passageira, passageira);
}

// The reader is tried on an empty database, where the schema would have to be made, and again
// after the owner has made it.
void tst_servidor::leitorAbreSemGravar()
{
    // On a database no one has given the schema, the reader cannot make it, and says so.
    const QString banco = novoBanco();
    {
        const Ligacao servidor(QStringLiteral("leitor"));
        const Banco::Falha falha = Postgres::abrirConexao(servidor.nome(), leitor(banco));
        QCOMPARE(falha.texto, QStringLiteral("não foi possível criar as tabelas do Lumaro no servidor: não há permissão para"
                                             " gravar no banco de dados."));
        QVERIFY(!falha.passageira);
        // A new database has no relations outside the system's schemas, so an empty list proves
        // that the failed attempt left none.
        QCOMPARE(relacoes(banco), QString());
    }
    {
        const Ligacao servidor(QStringLiteral("dono"));
        QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    }
    // Once it is made, the reader opens it, which writes nothing, and reads it.
    const Ligacao servidor(QStringLiteral("leitor"));
    QCOMPARE(Postgres::abrirConexao(servidor.nome(), leitor(banco)).texto, QString());
    // Asking for current_user shows that the session really is the reader's and not one left open
    // by the owner.
    QCOMPARE(linhas(servidor.db(), QStringLiteral("SELECT current_user, count(*) FROM anotacoes")),
             QStringList({ServidorPostgres::Leitor + QStringLiteral("|12")}));
}

// Each row is a statement that must fail, with the kind of error, whether a retry may help and how
// the text begins. The kind travels as an int, so that the enumeration need not be registered as a
// test data type.
void tst_servidor::errosDeComandos_data()
{
    QTest::addColumn<bool>("comoLeitor");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("reiniciar"); // the server restarts before the statement
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("passageira");
    QTest::addColumn<QString>("inicio");

    // Both rows come in one statement with the same key, so the refusal needs nothing in the table
    // beforehand.
    QTest::newRow("grupo repetido") << false << "INSERT INTO grupo (nome, chave) VALUES ('Amigos', 'amigos'), ('AMIGOS', 'amigos')"
                                    << false << int(Banco::Erro::Duplicado) << false
                                    << "já existe um registro com este valor.";
    QTest::newRow("leitor gravando") << true << "INSERT INTO grupo (nome) VALUES ('Amigos')" << false
                                     << int(Banco::Erro::SemPermissao) << false
                                     << "não há permissão para gravar no banco de dados.";
    QTest::newRow("servidor reiniciado") << false << "SELECT count(*) FROM agenda" << true << int(Banco::Erro::Inalcancavel)
                                         << true << "não foi possível conectar ao servidor de banco de dados: ";
    // Without a description of ours, the server's own words, without the code QPSQL adds to them.
    QTest::newRow("tabela que falta") << false << "SELECT * FROM contatos" << false << int(Banco::Erro::Outro) << false
                                      << "ERROR: relation \"contatos\" does not exist";
}

void tst_servidor::errosDeComandos()
{
    QFETCH(bool, comoLeitor);
    QFETCH(QString, sql);
    QFETCH(bool, reiniciar);
    QFETCH(int, tipo);
    QFETCH(bool, passageira);
    QFETCH(QString, inicio);
    const QString banco = novoBanco();
    {
        const Ligacao servidor(QStringLiteral("dono"));
        QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    }
    // Stays open through the restart below, so that the statement goes out on a connection the
    // server has already dropped.
    const Ligacao servidor(QStringLiteral("servidor"));
    QCOMPARE(Postgres::abrirConexao(servidor.nome(), comoLeitor ? leitor(banco) : dono(banco)).texto, QString());
    if (reiniciar)
        QVERIFY(pg->reiniciar());
    QSqlQuery q(servidor.db());
    QVERIFY(!q.exec(sql));
    // The kind, the retry flag and the text all come from the same QSqlError, so they have to
    // agree about a single failure.
    QCOMPARE(int(Banco::tipoDoErro(q.lastError())), tipo);
    QCOMPARE(Banco::passageira(q.lastError()), passageira);
    const QString texto = Banco::descricao(q.lastError());
    QVERIFY2(texto.startsWith(inicio), qPrintable(texto));
    // QPSQL adds the five-character SQLSTATE in parentheses, as "(42P01)" for a missing table; the
    // person must not see it.
    QVERIFY2(!QRegularExpression(QStringLiteral("\\([0-9A-Z]{5}\\)")).match(texto).hasMatch(), qPrintable(texto));
}

void tst_servidor::codigosDoServidor_data()
{
    // The SQLSTATEs a test cannot easily make the server send.
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("tipo");
    QTest::newRow("serialização") << "40001" << int(Banco::Erro::Ocupado);
    QTest::newRow("impasse") << "40P01" << int(Banco::Erro::Ocupado);
    QTest::newRow("trava indisponível") << "55P03" << int(Banco::Erro::Ocupado);
    QTest::newRow("conexões esgotadas") << "53300" << int(Banco::Erro::Ocupado);
    QTest::newRow("disco cheio") << "53100" << int(Banco::Erro::DiscoCheio);
    QTest::newRow("sem memória") << "53200" << int(Banco::Erro::SemMemoria);
    QTest::newRow("dados danificados") << "XX001" << int(Banco::Erro::Danificado);
    QTest::newRow("índice danificado") << "XX002" << int(Banco::Erro::Danificado);
    QTest::newRow("conexão perdida") << "08006" << int(Banco::Erro::Inalcancavel);
    QTest::newRow("servidor parando") << "57P02" << int(Banco::Erro::Inalcancavel);
    QTest::newRow("servidor iniciando") << "57P03" << int(Banco::Erro::Inalcancavel);
    // Errors that libpq raises itself, with no answer from the server, carry no SQLSTATE; a
    // missing code therefore counts as a server that cannot be reached.
    QTest::newRow("libpq sem código") << "" << int(Banco::Erro::Inalcancavel);
    QTest::newRow("chave estrangeira") << "23503" << int(Banco::Erro::Outro);
}

void tst_servidor::codigosDoServidor()
{
    QFETCH(QString, codigo);
    QFETCH(int, tipo);
    // The error is built from a text and a code, so the mapping is tried without a server that
    // fails in that way.
    QCOMPARE(int(Banco::tipoDoErro(Postgres::erro(QStringLiteral("texto"), codigo, QSqlError::StatementError))), tipo);
}

void tst_servidor::marcadoresNumerados_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("numerada");
    QTest::newRow("dois") << "select * from t where a = ? and b like ?" << "select * from t where a = $1 and b like $2";
    QTest::newRow("dentro de um texto") << "select '?', ? from t" << "select '?', $1 from t";
    // The doubled quote does not end the text, so the question mark after it stays as written and
    // the last one becomes $1.
    QTest::newRow("aspas dobradas") << "select 'it''s ?', ?" << "select 'it''s ?', $1";
    QTest::newRow("nome entre aspas") << "select \"a?\" from t where x = ?" << "select \"a?\" from t where x = $1";
    QTest::newRow("nenhum") << "select 1" << "select 1";
}

void tst_servidor::marcadoresNumerados()
{
    QFETCH(QString, sql);
    QFETCH(QString, numerada);
    // PostgreSQL wants numbered markers where the program's SQL has question marks. Those inside
    // quotes, single or double, are data or names and have to stay.
    QCOMPARE(Postgres::numerarMarcadores(sql), numerada);
}

void tst_servidor::leituraEmLotes_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("valores");
    QTest::addColumn<int>("linhas");
    QTest::addColumn<qint64>("ultimo");
    // The batches are 128, 512, 2048 rows: the cases end inside one, at its edge and past them all.
    QTest::newRow("tudo") << "select * from t order by id" << QVariantList{} << 3000 << qint64(3000);
    // 128 rows fill the first batch exactly, so the reader has to find the end without giving a
    // row twice or inventing one. The 640 of the next case are 128 + 512, the edge of the second
    // batch.
    QTest::newRow("só o primeiro lote") << "select * from t where id <= ? order by id" << QVariantList{128} << 128 << qint64(128);
    QTest::newRow("fim no segundo lote") << "select * from t where id <= ? order by id" << QVariantList{640} << 640 << qint64(640);
    QTest::newRow("nenhuma") << "select * from t where nome = ?" << QVariantList{QStringLiteral("x' or 1=1 --")} << 0 << qint64(0);
    // Each underscore stands for one character, so "Nome 29__" finds the 100 names from 2900 to
    // 2999. The question marks inside quotes must not take the bound value.
    QTest::newRow("texto com aspas e interrogação") << "select * from t where nome like ? and '?' = '?' order by id"
                                                    << QVariantList{QStringLiteral("Nome 29__")} << 100 << qint64(2999);
}

void tst_servidor::leituraEmLotes()
{
    const Ligacao servidor(QStringLiteral("servidor"));
    const QSqlDatabase db = comTabela(servidor);
    QVERIFY(db.isOpen());
    QFETCH(QString, sql);
    QFETCH(QVariantList, valores);
    QFETCH(int, linhas);
    QFETCH(qint64, ultimo);
    Leitura leitura(db, sql, valores);
    QVERIFY(leitura.valida());
    // Columns are found without regard to letter case, as "ID" for id, and a name that is not
    // there gives -1.
    const int id = leitura.coluna(u"ID");
    const int nome = leitura.coluna(u"nome");
    const int nota = leitura.coluna(u"nota");
    QVERIFY(id >= 0 && nome >= 0 && nota >= 0);
    QCOMPARE(leitura.coluna(u"outra"), -1);
    int lidas = 0;
    // Holds the id of the last row read, so that after the loop it can be compared with the
    // expected last one; it stays 0 when there are no rows.
    qint64 anterior = 0;
    while (leitura.proxima()) {
        ++lidas;
        anterior = leitura.inteiro(id);
        QCOMPARE(leitura.texto(nome).toString(), QStringLiteral("Nome %1").arg(anterior));
        // NULL reads as empty.
        QCOMPARE(leitura.texto(nota).toString(), anterior % 2 == 0 ? QStringLiteral("par") : QString());
    }
    // proxima() returns false both at the end and on an error, and this is what tells them apart.
    QVERIFY(!leitura.falhou());
    QCOMPARE(lidas, linhas);
    QCOMPARE(anterior, ultimo);
}

// Both readings go on at once over one connection, with other statements between their rows, and
// the connection must be free for writing again only once both are gone.
void tst_servidor::leiturasAoMesmoTempo()
{
    const Ligacao servidor(QStringLiteral("servidor"));
    const QSqlDatabase db = comTabela(servidor);
    QVERIFY(db.isOpen());
    // Two lists reading in parts, and a plain statement between their rows, on one connection.
    auto primeira = std::make_unique<Leitura>(db, QStringLiteral("select id from t order by id"));
    auto segunda = std::make_unique<Leitura>(db, QStringLiteral("select id from t order by id desc"));
    QSqlQuery q(db);
    qint64 soma = 0;
    for (int i = 0; i < 3000; ++i) {
        QVERIFY(primeira->proxima());
        QVERIFY(segunda->proxima());
        // One list goes up as the other goes down, so in step i the ids are i + 1 and 3000 - i,
        // whose sum is 3001. A row skipped or read twice by either one breaks it.
        QCOMPARE(primeira->inteiro(0) + segunda->inteiro(0), qint64(3001));
        // Runs for i = 0, 1000 and 2000, which are different points of the batches; three counts
        // of 3000 add up to 9000.
        if (i % 1000 == 0) {
            QVERIFY(q.exec(QStringLiteral("select count(*) from t")));
            QVERIFY(q.next());
            soma += q.value(0).toLongLong();
        }
    }
    QCOMPARE(soma, qint64(9000));
    QVERIFY(!primeira->proxima());
    // The read transaction ends with the last read, not before: then a write goes through.
    primeira.reset();
    QVERIFY(!segunda->proxima());
    // Reading to the end is not enough: while the second object lives its read transaction is
    // open, and the write is refused.
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM t WHERE id = 1")));
    segunda.reset();
    // A reading left open would still hold its transaction here; the delete and the commit that
    // follow show that the connection is free again.
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM t WHERE id = 1")), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
}

void tst_servidor::leituraQueFalha()
{
    const Ligacao servidor(QStringLiteral("servidor"));
    const QSqlDatabase db = comTabela(servidor);
    QVERIFY(db.isOpen());
    QString texto;
    Banco::definirAviso([&texto](const QString &aviso) { texto = aviso; });
    {
        // The block ends the failed reading before the next one starts. Once it has failed, asking
        // for another row keeps returning false.
        Leitura leitura(db, QStringLiteral("select * from nao_existe"));
        QVERIFY(!leitura.proxima());
        QVERIFY(leitura.falhou());
        QVERIFY(!leitura.proxima());
    }
    // The failed read's transaction is gone: the connection goes on serving.
    Leitura depois(db, QStringLiteral("select count(*) from t"));
    QVERIFY(depois.proxima());
    QCOMPARE(depois.inteiro(0), qint64(3000));
    // The handler refers to the local text, so it goes before the function returns.
    Banco::definirAviso({});
}

// The engine gives a number that grows when another session changes the data, which the program
// can ask for cheaply and compare with the last one it saw.
void tst_servidor::noticiasDeOutraConexao()
{
    const Ligacao servidor(QStringLiteral("servidor"));
    const QSqlDatabase db = comTabela(servidor);
    QVERIFY(db.isOpen());
    // The table t is the test's own, so it gets a trigger that announces its changes on the
    // channel. It fires once for a statement, however many rows that changed.
    QVERIFY(pg->executar(QStringLiteral(
        "CREATE FUNCTION avisar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_notify('lumaro', TG_TABLE_NAME);"
        " RETURN NULL; END $$; CREATE TRIGGER t_aviso AFTER INSERT OR UPDATE OR DELETE ON t FOR EACH STATEMENT EXECUTE FUNCTION avisar()"), m_banco));
    const Motor &motor = motorDe(db);
    QCOMPARE(&motor, &Postgres::motor());
    const qint64 inicio = motor.versaoDosDados(db);
    QVERIFY(inicio >= 0);
    QCOMPARE(motor.versaoDosDados(db), inicio);
    // Our own save is no news.
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("UPDATE t SET nota = 'nossa' WHERE id = 1")));
    // PostgreSQL also delivers a notice to the session that sent it, so the engine has to leave
    // out its own for this number to stay the same.
    QCOMPARE(motor.versaoDosDados(db), inicio);

    const Ligacao outra(QStringLiteral("outro"));
    QCOMPARE(Postgres::abrirConexao(outra.nome(), dono(m_banco)).texto, QString());
    QSqlDatabase outro = outra.db();
    QSqlQuery deles(outro);
    QVERIFY(deles.exec(QStringLiteral("UPDATE t SET nota = 'deles' WHERE id = 2")));
    // The notice comes after the other session's commit and may take a moment, so the number is
    // asked for again until it grows.
    QTRY_VERIFY(motor.versaoDosDados(db) > inicio);
    const qint64 depois = motor.versaoDosDados(db);
    // Nothing is heard inside a read: the news waits for it to end.
    {
        Leitura leitura(db, QStringLiteral("select id from t"));
        QVERIFY(leitura.proxima());
        QCOMPARE(motor.versaoDosDados(db), depois);
    }
}

// A prepared statement is used many times with bytes bound to it. Markers are counted from 1 and
// result columns from 0.
void tst_servidor::comandoPreparado()
{
    const Ligacao servidor(QStringLiteral("servidor"));
    const QSqlDatabase db = comTabela(servidor);
    QVERIFY(db.isOpen());
    QVERIFY(pg->executar(QStringLiteral("CREATE TABLE c (id bigint PRIMARY KEY, nome text NOT NULL, chave bytea);"
                                        " ALTER TABLE c OWNER TO \"%1\"").arg(ServidorPostgres::Dono), m_banco));
    {
        // The values are bound as text, so the id needs the cast to become a number.
        Banco::Comando inserir(db, QStringLiteral("INSERT INTO c (id, nome, chave) VALUES (CAST(? AS bigint), ?, ?)"));
        QVERIFY(inserir.valido());
        for (int i = 1; i <= 300; ++i) {
            const QByteArray id = QByteArray::number(i);
            const QByteArray nome = "Conceição " + id + " 'x' ?";
            // The length is given because the first byte is zero. With the digits added, the key
            // of row 42 has 3 + 2 = 5 bytes.
            const QByteArray chave = QByteArray("\0\x01\xff", 3) + id;
            // The bound bytes live in variables of this round, declared before the bindings, so
            // that they are still there when the statement runs.
            inserir.texto(1, id);
            inserir.texto(2, nome);
            inserir.blob(3, chave);
            QString erro;
            QVERIFY2(inserir.executar(erro), qPrintable(erro));
        }
        // A refusal is told, and the statement serves again.
        inserir.texto(1, "1");
        inserir.texto(2, "Outra");
        inserir.blob(3, "");
        QString erro;
        QVERIFY(!inserir.executar(erro));
        QVERIFY(!erro.isEmpty());
        // Only the id is bound again; the name and the empty key stay from the refused attempt,
        // and the row goes in as number 301.
        inserir.texto(1, "301");
        QVERIFY2(inserir.executar(erro), qPrintable(erro));
    }
    {
        // The limit of 300 leaves out that extra row, whose key is empty and has no byte at
        // position 2. In the others that position, counted from 0, holds ff, which is 255.
        Banco::Comando ler(db, QStringLiteral("SELECT id, nome, length(chave), get_byte(chave, 2) FROM c WHERE id <= ? ORDER BY id"));
        ler.texto(1, "300");
        int linhas = 0;
        while (ler.proxima()) {
            ++linhas;
            QCOMPARE(ler.coluna(0).toString(), QString::number(linhas));
            QCOMPARE(ler.coluna(1).toString(), QStringLiteral("Conceição %1 'x' ?").arg(linhas));
            QCOMPARE(ler.coluna(2).toString(), QString::number(3 + QByteArray::number(linhas).size()));
            QCOMPARE(ler.coluna(3).toString(), QStringLiteral("255"));
        }
        QVERIFY(!ler.falhou());
        QCOMPARE(linhas, 300);
    }
    // A query left half read leaves the connection free for the next statement.
    {
        // The block destroys the reading with about 300 rows still unread, and the count after it
        // must work on the same connection.
        Banco::Comando ler(db, QStringLiteral("SELECT id FROM c"));
        QVERIFY(ler.proxima());
    }
    QSqlQuery q(db);
    QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM c")), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), 301);
    Banco::Comando errado(db, QStringLiteral("SELECT * FROM nao_existe"));
    // A missing table is found when the statement is prepared, so it is invalid before its first
    // row is asked for, and the description still names the table.
    QVERIFY(!errado.valido());
    QVERIFY(!errado.proxima());
    QVERIFY(errado.falhou());
    QVERIFY(errado.descricao().contains(QStringLiteral("nao_existe")));
}


namespace {

// The names differ in case, accents and special letters, where two collators or two kinds of LIKE
// would part. Counts are taken from size(), so names can be added, but José, Straße and the two
// spellings of Conceição are named by tests below, and one of those expects exactly two names with
// "concei".
const QStringList NomesDeBusca = {
    "Ação Social", "AÇÃO", "acao", "Élida", "élida", "ELIDA", "50% de desconto", "a_b", "a\\b", "Conceição",
    "CONCEIÇÃO", "Pedro D'Ávila", "José", "Jose", "Ünal", "øyvind", "ØYVIND", "Ωmega", "ωmega", "Straße",
    "Νίκος", "µ-Tech", "Oſcar", "Κόσμος", "Vassoura",
};

// The names the store's shared connection finds with `sql`, one value bound, in key order.
QStringList achados(const QString &sql, const QString &valor)
{
    // Reads through the shared connection, whichever engine is behind it, so the same call serves
    // the file and the server. The order is the one the given SQL asks for.
    QStringList nomes;
    Leitura leitura(Conexao(), sql, {valor});
    while (leitura.proxima())
        nomes << leitura.texto(0).toString();
    return nomes;
}

// Every name above saved through the store, as the contact editor saves one.
void gravarNomes()
{
    // The names are saved one by one, in the order of the list, so in a new database they take the
    // codes 1, 2, 3 and on. qFatal ends the run because a QVERIFY here would leave only this
    // helper.
    for (const QString &nome : NomesDeBusca)
        if (QString erro; !Banco::gravar(QStringLiteral("INSERT INTO agenda (nome, grupo) VALUES (?, ' ')"), {nome}, &erro))
            qFatal("%s", qPrintable(erro));
}

} // namespace

// The rows hold patterns alone; what each should find is not written down but read from a file
// with the same names.
void tst_servidor::buscaComoNoArquivo_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::newRow("ç e ã em maiúsculas") << "%AÇÃO%";
    QTest::newRow("ç em minúsculas") << "%conceição%";
    QTest::newRow("é") << "%ÉLIDA%";
    QTest::newRow("acentos contam") << "%acao%";
    // "jose" must not find "José": accents count, and only letter case is ignored.
    QTest::newRow("sem acento não acha o acentuado") << "jose";
    QTest::newRow("ü") << "%ünal%";
    QTest::newRow("ø") << "%Øyv%";
    QTest::newRow("grego") << "%ΩMEGA%";
    // Letters whose lower case is not their fold: the final sigma, the micro sign, the long s; and the
    // sharp s, whose capital doubles.
    QTest::newRow("sigma final") << "%νίκοσ%";
    QTest::newRow("sigma no meio") << "%όσ%";
    QTest::newRow("micro") << "%μ-tech%";
    QTest::newRow("s longo") << "%oscar%";
    QTest::newRow("ss não é ß") << "%ss%";
    QTest::newRow("ẞ é ß") << "%STRAẞE%";
    // The underscore stands for any one character, so this pattern finds "a\b" as well as "a_b".
    QTest::newRow("sublinhado é um caractere") << "a_b";
    // In PostgreSQL's own LIKE a backslash escapes the next character and this pattern would look
    // for "ab". Here it has to find the backslash itself, as in the file.
    QTest::newRow("barra invertida é ela mesma") << "a\\b";
    QTest::newRow("por cento") << "50%";
    QTest::newRow("apóstrofo") << "%d'ávila%";
    QTest::newRow("duas letras") << "%ão%";
    // A pattern this short holds no whole trigram, so the index cannot narrow the search and the
    // comparison itself has to be right.
    QTest::newRow("uma letra") << "%s%";
    QTest::newRow("tudo") << "%";
}

void tst_servidor::buscaComoNoArquivo()
{
    QFETCH(QString, padrao);
    const QString sql = QStringLiteral("select nome from agenda where nome like ? order by ordem_nome, \"código\"");
    bool passageira = false;
    QCOMPARE(Banco::conectar(Banco::Arquivo{pasta.filePath(QStringLiteral("busca.mdb")), true, QStringLiteral("s")},
                             &passageira),
             QString());
    gravarNomes();
    const QStringList noArquivo = achados(sql, padrao);
    // Two empty lists would be equal and prove nothing, so the file has to find something first.
    QVERIFY(!noArquivo.isEmpty() || padrao == QLatin1String("jose"));

    // Connecting to the server takes the place of the file as the shared connection, so
    // gravarNomes and achados now work there with the same SQL.
    QCOMPARE(Banco::conectar(dono(novoBanco()), &passageira), QString());
    gravarNomes();
    QCOMPARE(achados(sql, padrao), noArquivo);
    // The next row creates a file at the same path and saves the names anew; with the old one
    // still there they would be doubled.
    QFile::remove(pasta.filePath(QStringLiteral("busca.mdb")));
}

// The ordinary save, as the windows make it: keys filled in the same transaction, a repeated group
// refused, the number of changed rows given back, and the same order of names as in a file.
void tst_servidor::gravarNoServidor()
{
    bool passageira = false;
    const QString banco = novoBanco();
    QCOMPARE(Banco::conectar(dono(banco), &passageira), QString());
    QCOMPARE(Conexao().driverName(), QStringLiteral("QPSQL"));
    // The keys are filled before the commit: the dictionary order and a group that repeats another
    // only in letter case refused in its own transaction.
    gravarNomes();
    QCOMPARE(achados(QStringLiteral("select nome from agenda where ordem_nome is null"), {}), QStringList());
    QString erro;
    // Stored first, so that the same name in capitals meets its key. The refused one must leave
    // nothing, so a single group is listed after it.
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {QStringLiteral("Família")}, &erro));
    QVERIFY(!Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {QStringLiteral("FAMÍLIA")}, &erro));
    QCOMPARE(erro, QStringLiteral("já existe um registro com este valor."));
    QCOMPARE(achados(QStringLiteral("select nome from grupo where nome like ?"), QStringLiteral("%")),
             QStringList{QStringLiteral("Família")});
    int linhas = 0;
    QVERIFY(Banco::gravar(QStringLiteral("UPDATE agenda SET cidade = ? WHERE nome = ?"),
                          {QStringLiteral("Recife "), QStringLiteral("José")}, &erro, &linhas));
    QCOMPARE(linhas, 1);
    // A row another PC removed is no row changed, which the editor tells as a contact that is gone.
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {QStringLiteral("Removido")}, &erro));
    QVERIFY(pg->executar(QStringLiteral("DELETE FROM agenda WHERE nome = 'Removido'"), banco));
    // Changing a contact that is gone is no error: the save returns true and the count of 0 is
    // what tells it.
    QVERIFY(Banco::gravar(QStringLiteral("UPDATE agenda SET cidade = ? WHERE nome = ?"),
                          {QStringLiteral("Olinda "), QStringLiteral("Removido")}, &erro, &linhas));
    QCOMPARE(linhas, 0);
    // The same order as the file's.
    QStringList ordem = NomesDeBusca;
    const QString arquivo = pasta.filePath(QStringLiteral("ordem.mdb"));
    // Read before the connection goes over to the file, since achados asks whichever store is
    // connected.
    QStringList noServidor = achados(QStringLiteral("select nome from agenda where nome like ? order by ordem_nome, \"código\""),
                                     QStringLiteral("%"));
    QCOMPARE(Banco::conectar(Banco::Arquivo{arquivo, true, QStringLiteral("s")}, &passageira), QString());
    gravarNomes();
    QCOMPARE(noServidor, achados(QStringLiteral("select nome from agenda where nome like ? order by ordem_nome, \"código\""),
                                 QStringLiteral("%")));
    QFile::remove(arquivo);
}

void tst_servidor::servidorReiniciado()
{
    QStringList avisos;
    Banco::definirAviso([&avisos](const QString &texto) { avisos << texto; });
    bool passageira = false;
    const Banco::Servidor servidor = dono(novoBanco());
    QCOMPARE(Banco::conectar(servidor, &passageira), QString());
    gravarNomes();
    // The restart drops the shared connection without the program being told; it learns of it on
    // its next use.
    QVERIFY(pg->reiniciar());
    // The next action finds the connection dropped and opens another: nothing is told.
    QCOMPARE(Banco::conectar(servidor, &passageira), QString());
    QCOMPARE(achados(QStringLiteral("select count(*) from agenda where nome like ?"), QStringLiteral("%")),
             QStringList{QString::number(NomesDeBusca.size())});
    // A lost connection that could be opened again is mended in silence, so no notice may have
    // come, neither from the opening nor from the reading.
    QVERIFY2(avisos.isEmpty(), qPrintable(avisos.join(u'\n')));
}

// The server stays away for a while. The test follows a save that fails, an opening that fails,
// and the same save pressed again once the server is back.
void tst_servidor::servidorForaDoAr()
{
    QStringList avisos;
    Banco::definirAviso([&avisos](const QString &texto) { avisos << texto; });
    bool passageira = false;
    const Banco::Servidor servidor = dono(novoBanco());
    QCOMPARE(Banco::conectar(servidor, &passageira), QString());
    QVERIFY(pg->parar());
    // A save during the outage fails with a clear message that a retry may mend.
    {
        // While this object lives, an opening that fails for a passing reason returns no text and
        // only sets the flag, so that the save that follows tells the failure once.
        const Banco::Salvamento salvamento;
        QCOMPARE(Banco::conectar(servidor, &passageira), QString());
        QVERIFY(passageira);
        QString erro;
        QVERIFY(!Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {QStringLiteral("Ana")}, &erro));
        // The save must fail by itself, with a text for the person, although the opening before it
        // returned nothing.
        QVERIFY2(erro.startsWith(QStringLiteral("não foi possível conectar ao servidor de banco de dados")), qPrintable(erro));
        QVERIFY(!erro.contains(ServidorPostgres::SenhaDono));
    }
    // Outside a save, the opening tells it, and says a retry may mend it.
    QVERIFY(Banco::conectar(servidor, &passageira).startsWith(QStringLiteral("não foi possível conectar")));
    QVERIFY(passageira);
    // Pressed again once the server is back, the same save goes through.
    QVERIFY(pg->iniciar());
    QCOMPARE(Banco::conectar(servidor, &passageira), QString());
    QString erro;
    QVERIFY2(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {QStringLiteral("Ana")}, &erro), qPrintable(erro));
    QCOMPARE(achados(QStringLiteral("select nome from agenda where nome like ?"), QStringLiteral("%")), QStringList{"Ana"});
}

void tst_servidor::mudancasDeOutroPc()
{
    bool passageira = false;
    const QString banco = novoBanco();
    QCOMPARE(Banco::conectar(dono(banco), &passageira), QString());
    // A new mark has seen nothing, so the first question answers yes and moves it to the present;
    // the second answers no.
    Banco::Marca marca;
    QVERIFY(Banco::mudouDesde(marca));
    QVERIFY(!Banco::mudouDesde(marca));
    // Our own save is no news; another PC's is, once.
    QString erro;
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {QStringLiteral("Nossa")}, &erro));
    QVERIFY(!Banco::mudouDesde(marca));
    // One statement for each kind of data the program watches: contacts, notes, appointments and
    // groups. A table without its notice would run out the wait.
    for (const char *sql : {"INSERT INTO agenda (nome) VALUES ('Deles')", "UPDATE anotacoes SET texto = 'x' WHERE mes = 'MAIO'",
                            "INSERT INTO compromisso (Data, Titulo) VALUES ('2027/01/01', 'Reunião')",
                            "INSERT INTO grupo (nome) VALUES ('Amigos')"}) {
        QVERIFY(pg->executar(QString::fromUtf8(sql), banco));
        // The news is taken by the look that tells it: QTRY's last look must not ask again.
        bool mudou = false;
        QTRY_VERIFY_WITH_TIMEOUT(mudou = mudou || Banco::mudouDesde(marca), 2000);
        // The answer above moved the mark, so the same change must not be told twice.
        QVERIFY(!Banco::mudouDesde(marca));
    }
}

// Fills the server through the store, copies it to a file and compares the two with the same
// statements, keys and collator version included.
void tst_servidor::copiaDeSegurancaDoServidor()
{
    bool passageira = false;
    const QString banco = novoBanco();
    QCOMPARE(Banco::conectar(dono(banco), &passageira), QString());
    gravarNomes();
    QString erro;
    // The rows carry what a copy can spoil: a tab, a line break, a picture with a zero byte and a
    // contact removed from the middle of the list. The picture's length of 6 is given because a
    // plain string would end at its zero.
    for (const auto &[sql, valores] : std::initializer_list<std::pair<const char *, QVariantList>>{
             {"INSERT INTO grupo (nome) VALUES (?)", {QStringLiteral("Família")}},
             {"INSERT INTO compromisso (Data, hora, Titulo, local, descricao) VALUES (?, ?, ?, ?, ?)",
              {QStringLiteral("2027/01/05"), QStringLiteral("10:00 "), QStringLiteral("Reunião\tanual"), QStringLiteral(" "),
               QStringLiteral("linha 1\nlinha 2")}},
             {"UPDATE anotacoes SET texto = ? WHERE mes = ?", {QStringLiteral("Carnaval"), QStringLiteral("MARÇO")}},
             {"INSERT INTO foto (nome, dados) VALUES (?, ?)", {QStringLiteral("a1.png"), QByteArray("\x89PNG\0\xff", 6)}},
             {"DELETE FROM agenda WHERE nome = ?", {QStringLiteral("Straße")}},
         })
        QVERIFY2(Banco::gravar(QString::fromUtf8(sql), valores, &erro), qPrintable(erro));
    // An empty text and a NULL (left by another tool) stay apart.
    QVERIFY(pg->executar(QStringLiteral("UPDATE agenda SET cidade = '' WHERE nome = 'José'"), banco));

    const QString copia = pasta.filePath(QStringLiteral("copia-do-servidor.mdb"));
    QVERIFY2(Banco::copiarPara(copia, QStringLiteral("senha da cópia"), &erro), qPrintable(erro));
    // The copy is written under this other name first; on success nothing of that name may remain.
    QVERIFY(!QFile::exists(copia + QStringLiteral(".parcial")));
    // A copy any restore takes: ours, whole, with that password.
    QCOMPARE(Banco::conferirCopia(copia, Banco::Arquivo{copia, false, QStringLiteral("senha da cópia")}), QString());

    // Reads the same tables in the same order from either engine. The city goes through coalesce
    // so that NULL reads as "nulo" and stays apart from the empty text that José has.
    auto linhasDe = [](const QSqlDatabase &db) {
        QStringList todas;
        for (const char *sql : {"SELECT nome, dados FROM foto ORDER BY 1",
                                "SELECT \"código\", nome, coalesce(cidade, 'nulo'), ordem_nome, chave_grupo FROM agenda ORDER BY 1",
                                "SELECT codigo, data, hora, titulo, local, descricao FROM compromisso ORDER BY 1",
                                "SELECT \"código\", nome, chave FROM grupo ORDER BY 1", "SELECT mes, texto FROM anotacoes ORDER BY mes",
                                "SELECT versao FROM chaves"})
            todas << linhas(db, QString::fromUtf8(sql));
        return todas;
    };
    const QStringList noServidor = linhasDe(Conexao());
    // One picture, the names less the removed one, one appointment, one group, twelve months and
    // the version: with 25 names that is 1 + 24 + 1 + 1 + 12 + 1 = 40. The count keeps two lists
    // that came back short from passing as equal.
    QCOMPARE(noServidor.size(), 1 + NomesDeBusca.size() - 1 + 1 + 1 + 12 + 1);
    {
        const Ligacao arquivo(QStringLiteral("copia"));
        QCOMPARE(Banco::abrir(arquivo.nome(), copia, QStringLiteral("senha da cópia"), false), QString());
        QCOMPARE(linhasDe(arquivo.db()), noServidor);
        // A contact added to the copy takes a key the server never gave out.
        QSqlQuery q(arquivo.db());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Nova')")));
        // The names took the codes 1 to 25, so the next is 26; the gap left by the removed contact
        // is not filled.
        QCOMPARE(q.lastInsertId().toLongLong(), qint64(NomesDeBusca.size() + 1));
    }
}

// Rows go over in bulk in three stages: iniciar opens the copy, gravar sends the bound values of
// each row, and concluir ends it and reports what the server made of it.
void tst_servidor::insercaoEmLote()
{
    bool passageira = false;
    QCOMPARE(Banco::conectar(dono(novoBanco()), &passageira), QString());
    // Every byte a key may hold, and every character COPY's text form escapes.
    QByteArray chave;
    // All 256 byte values, from 00 to ff, in one key.
    for (int i = 0; i < 256; ++i)
        chave += char(i);
    // The written-out "\N" and "\." are signs of COPY's text form, for NULL and for the end of the
    // data. Inside a name they have to arrive as plain characters.
    const QByteArray nome = "Tab\tnova\nlinha\rvolta \\barra \\N \\.";
    QString erro;
    QVERIFY2(Banco::escrever(
                 [&](QSqlDatabase &db, QString &motivo) {
                     Banco::Insercao inserir(db, QStringLiteral("agenda"),
                                             {QStringLiteral("nome"), QStringLiteral("cidade"), QStringLiteral("ordem_nome")});
                     if (!inserir.iniciar(motivo))
                         return false;
                     // More rows than one buffer holds.
                     for (int i = 0; i < 5000; ++i) {
                         // The bound bytes live until the row is written.
                         const QByteArray valor = nome + QByteArray::number(i);
                         inserir.texto(1, valor);
                         // Odd rows have an empty city, which must not arrive as NULL; the fourth
                         // column of the query below asks the server about it.
                         inserir.texto(2, i % 2 ? QByteArrayView("") : QByteArrayView("Niterói"));
                         inserir.blob(3, chave);
                         if (!inserir.gravar(motivo))
                             return false;
                     }
                     // Without this call the copy is not finished and a late refusal would go
                     // unseen, so its result decides whether the whole write is kept.
                     return inserir.concluir(motivo);
                 },
                 &erro),
             qPrintable(erro));
    QSqlQuery q(Conexao());
    QVERIFY(q.exec(QStringLiteral("SELECT nome, cidade, ordem_nome, cidade IS NULL FROM agenda ORDER BY \"código\"")));
    int linhas = 0;
    while (q.next()) {
        // The code gives back the order of insertion, so the number at the end of the name has to
        // match the count of rows read.
        QCOMPARE(q.value(0).toString(), QString::fromUtf8(nome + QByteArray::number(linhas)));
        QCOMPARE(q.value(1).toString(), linhas % 2 ? QString() : QStringLiteral("Niterói"));
        QVERIFY(!q.value(3).toBool());
        // The program's own key came in as it was, not one made anew.
        QCOMPARE(q.value(2).toByteArray(), chave);
        ++linhas;
    }
    QCOMPARE(linhas, 5000);

    // A refused row fails the whole write: nothing of it stays.
    QVERIFY(!Banco::escrever(
        [&](QSqlDatabase &db, QString &motivo) {
            Banco::Insercao inserir(db, QStringLiteral("grupo"), {QStringLiteral("nome"), QStringLiteral("chave")});
            if (!inserir.iniciar(motivo))
                return false;
            // The third row repeats the key of the first. The server may report it when the row is
            // sent or only at the end, so both places return false with the reason.
            for (const char *grupo : {"Amigos", "Família", "Amigos"}) {
                inserir.texto(1, grupo);
                inserir.texto(2, grupo);
                if (!inserir.gravar(motivo))
                    return false;
            }
            return inserir.concluir(motivo);
        },
        &erro));
    QCOMPARE(erro, QStringLiteral("já existe um registro com este valor."));
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM grupo")) && q.next());
    // The two good rows went in the same transaction as the bad one and are gone with it.
    QCOMPARE(q.value(0).toInt(), 0);
}

// Brings contact cards into the server, with a group spelled in two ways, escaped text in a note
// and one card without phone or e-mail, and then imports the same cards again.
void tst_servidor::importacaoNoServidor()
{
    bool passageira = false;
    QCOMPARE(Banco::conectar(dono(novoBanco()), &passageira), QString());
    QByteArray cartoes = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zélia Duncan\r\nTEL;TYPE=CELL:+55 21 99999-0000\r\n"
                         "CATEGORIES:Música\r\nNOTE:primeira\\nsegunda\\, com vírgula\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ana Tab\r\nEMAIL:ana@exemplo.com.br\r\nCATEGORIES:MÚSICA\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:álvaro\r\nEND:VCARD\r\n";
    // The buffer reads from cartoes without copying it, so the array has to outlive it.
    QBuffer entrada(&cartoes);
    QVERIFY(entrada.open(QIODevice::ReadOnly));
    const ResultadoImportacao r = importarArquivo(entrada, QString(), pasta.filePath(QStringLiteral("fotos")));
    QVERIFY2(r.erro.isEmpty(), qPrintable(r.erro));
    // The cards come in the order Zélia, Ana, álvaro, and are listed below by the sort key, where
    // the small accented letter goes among the others as in a dictionary.
    QCOMPARE(r.importados, 3);
    // In dictionary order, every key filled, and one group for both spellings, which both contacts name.
    QCOMPARE(linhas(Conexao(), QStringLiteral("SELECT nome, chave_grupo IS NOT NULL, ordem_nome IS NOT NULL FROM agenda"
                                              " ORDER BY ordem_nome")),
             QStringList({"álvaro|true|true", "Ana Tab|true|true", "Zélia Duncan|true|true"}));
    // The query pairs each group with each contact that has one. A single group and two contacts
    // give 2; had the second spelling made a group of its own, the count would be 4.
    QCOMPARE(linhas(Conexao(), QStringLiteral("SELECT count(*), min(g.nome) = min(trim(a.grupo)), max(g.nome) = max(trim(a.grupo))"
                                              " FROM grupo g, agenda a WHERE a.grupo <> ' '")),
             QStringList{"2|true|true"});
    QCOMPARE(linhas(Conexao(), QStringLiteral("SELECT adicionais FROM agenda WHERE nome = 'Zélia Duncan'")),
             QStringList{"primeira\nsegunda, com vírgula "});
    // The same cards again: known by a same e-mail or phone, which the card without either lacks.
    entrada.seek(0);
    const ResultadoImportacao outra = importarArquivo(entrada, QString(), pasta.filePath(QStringLiteral("fotos")));
    // Zélia is known by her phone and Ana by her e-mail. The third card has neither, so it cannot
    // be recognised and comes in again.
    QCOMPARE(outra.existentes, 2);
    QCOMPARE(outra.importados, 1);
}

void tst_servidor::linhaTravadaPorOutroPc()
{
    bool passageira = false;
    const QString banco = novoBanco();
    QCOMPARE(Banco::conectar(dono(banco), &passageira), QString());
    QString erro;
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {QStringLiteral("Ana")}, &erro));
    // Another PC holds the row in a transaction of its own.
    const Ligacao outra(QStringLiteral("outro-pc"));
    QCOMPARE(Postgres::abrirConexao(outra.nome(), dono(banco)).texto, QString());
    QSqlQuery deles(outra.db());
    // The row stays locked until the COMMIT further down, from a session the store knows nothing
    // about.
    QVERIFY(deles.exec(QStringLiteral("BEGIN")));
    QVERIFY(deles.exec(QStringLiteral("UPDATE agenda SET cidade = 'Recife ' WHERE nome = 'Ana'")));
    // A read waits for nothing; a save of that row waits as long as set, then says who holds it, and a
    // wait of 0 waits for nothing (the server's 0 would wait for ever).
    QCOMPARE(achados(QStringLiteral("select nome from agenda where nome like ?"), QStringLiteral("%")), QStringList{"Ana"});
    // The two rounds wait 400 ms and not at all. The lower bound shows that the wait was kept, and
    // the 3 seconds above it leave room for a slow machine.
    for (const int espera : {400, 0}) {
        Banco::definirEspera(espera);
        QElapsedTimer relogio;
        relogio.start();
        QVERIFY(!Banco::gravar(QStringLiteral("UPDATE agenda SET cidade = ? WHERE nome = ?"),
                               {QStringLiteral("Natal "), QStringLiteral("Ana")}, &erro));
        QCOMPARE(erro, QStringLiteral("o banco de dados está em uso por outro usuário; tente novamente."));
        QVERIFY2(relogio.elapsed() >= espera && relogio.elapsed() < espera + 3000, qPrintable(QString::number(relogio.elapsed())));
    }
    // The wait is a setting of the whole program and outlives this test, so a usual length is put
    // back for what follows.
    Banco::definirEspera(5000);
    QVERIFY(deles.exec(QStringLiteral("COMMIT")));
    QVERIFY2(Banco::gravar(QStringLiteral("UPDATE agenda SET cidade = ? WHERE nome = ?"),
                           {QStringLiteral("Natal "), QStringLiteral("Ana")}, &erro), qPrintable(erro));
}

// The same agenda goes over with its keys in four states: usable, made by another collator,
// emptied, or in a file of an older schema.
void tst_servidor::agendaEnviada_data()
{
    QTest::addColumn<int>("versao");           // of the file's schema
    QTest::addColumn<QString>("versaoChaves"); // of the file's keys; "" for this program's
    QTest::addColumn<bool>("chavesVazias");    // another tool left every key column empty
    QTest::newRow("chaves deste Lumaro") << Banco::VersaoEsquema << QString() << false;
    QTest::newRow("chaves de um Lumaro mais novo") << Banco::VersaoEsquema << ChavesMaisNovas << false;
    QTest::newRow("chaves que outra ferramenta esvaziou") << Banco::VersaoEsquema << QString() << true;
    // Sent as an upgrade reads it, yet neither upgraded nor copied beside itself.
    QTest::newRow("arquivo da versão 2") << 2 << QString() << false;
}

// Sends a file to an empty database and compares the two row by row, and checks that the file and
// its folder stay exactly as they were.
void tst_servidor::agendaEnviada()
{
    QFETCH(int, versao);
    QFETCH(QString, versaoChaves);
    QFETCH(bool, chavesVazias);
    // Twenty plain contacts and the three special ones make the 23 that the sending has to count.
    const QString caminho = arquivoComAgenda(20, versaoChaves);
    QVERIFY(!caminho.isEmpty());
    if (chavesVazias) {
        // Opened with the plain SQLite driver and not through the program, whose opening would
        // fill the keys again.
        const Ligacao ferramenta(QStringLiteral("ferramenta"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), ferramenta.nome());
        db.setDatabaseName(caminho);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY2(q.exec(QStringLiteral("UPDATE agenda SET ordem_nome = NULL, chave_grupo = NULL"))
                     && q.exec(QStringLiteral("UPDATE grupo SET chave = NULL")),
                 qPrintable(q.lastError().text()));
    }
    // Done last, since opening the file through the program would upgrade it again.
    if (versao == 2)
        Ambiente::rebaixarParaVersao2(caminho);
    const QByteArray bytes = Ambiente::lerArquivo(caminho);
    // The names of the files in the folder, so that a copy or a journal left beside the agenda
    // would show.
    const QStringList vizinhos = QDir(pasta.path()).entryList(QDir::Files, QDir::Name);
    const QString banco = novoBanco();

    QList<QPair<qint64, qint64>> avisos;
    // The callback keeps each report of progress for the checks below; returning true lets the
    // sending go on.
    const Banco::Envio envio = Banco::enviarAgenda(origem(caminho), dono(banco), [&avisos](qint64 feitas, qint64 total) {
        avisos.append({feitas, total});
        return true;
    });
    QCOMPARE(resultado(envio), QStringLiteral("23/3/3"));
    QCOMPARE(Ambiente::lerArquivo(caminho), bytes);
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files, QDir::Name), vizinhos);
    // Told from the start to the last row: 23 contacts, 3 appointments, 3 groups, the twelve months and
    // the picture, which a file of version 2 cannot hold.
    const qint64 total = versao == 2 ? 41 : 42;
    QVERIFY(avisos.size() >= 2);
    QCOMPARE(avisos.first(), qMakePair(qint64(0), total));
    QCOMPARE(avisos.last(), qMakePair(total, total));
    // The progress may stand still but not go back, and the total must be the same from the first
    // report to the last.
    for (qsizetype i = 1; i < avisos.size(); ++i)
        QVERIFY(avisos[i].first >= avisos[i - 1].first && avisos[i].second == total);

    // Every row as the file holds it after its upgrade, its key included; the keys of another collator,
    // and those the file lacked, are left for this program to make again.
    const Ligacao arquivo(QStringLiteral("arquivo"));
    // This opening may upgrade the file, so it comes after the comparison of its bytes.
    QCOMPARE(Banco::abrir(arquivo.nome(), caminho, SenhaDoArquivo, false), QString());
    const Ligacao servidor(QStringLiteral("servidor"));
    QCOMPARE(Postgres::abrirConexao(servidor.nome(), dono(banco)).texto, QString());
    const bool semChaves = !versaoChaves.isEmpty() || chavesVazias;
    // These columns are taken as NULL on the file's side only, because the server must have
    // received none of the keys that this program cannot use.
    const QStringList chaves = semChaves ? QStringList{"ordem_nome", "chave_grupo", "chave"} : QStringList();
    // A file of version 2 has no calendar UIDs: the upgrade of the copy that was sent gave the appointments
    // theirs, and the file's own upgrade gives them others.
    const QString compromissos = versao == 2
                                     ? QStringLiteral("SELECT codigo, Data, hora, Titulo, local, descricao FROM compromisso"
                                                      " ORDER BY codigo")
                                     : QStringLiteral("SELECT * FROM compromisso ORDER BY codigo");
    // Checked apart from the rows, since for version 2 the UIDs differ from the file's: each of
    // the three appointments has one, and no two are the same.
    QCOMPARE(celulas(servidor.db(), QStringLiteral("SELECT count(DISTINCT uid) FROM compromisso WHERE length(uid) = 36")),
             QStringList({"3"}));
    for (const QString &sql : {u"SELECT * FROM agenda ORDER BY \"código\""_qs, compromissos,
                               u"SELECT * FROM grupo ORDER BY \"código\""_qs, u"SELECT mes, texto FROM anotacoes ORDER BY mes"_qs}) {
        const QStringList noArquivo = celulas(arquivo.db(), sql, chaves);
        // Both lists come from helpers that return nothing on an error, so a minimum of rows keeps
        // two failures from being equal.
        QVERIFY(noArquivo.size() >= 3);
        QCOMPARE(celulas(servidor.db(), sql), noArquivo);
    }
    QCOMPARE(celulas(servidor.db(), QStringLiteral("SELECT nome, dados FROM foto")),
             versao == 2 ? QStringList() : QStringList({"a1.png|x89504e47005c4e0a09ff"}));
    // With no usable keys the three groups have none; otherwise only the repeated "AMIGOS" lacks
    // one.
    QCOMPARE(celulas(servidor.db(), QStringLiteral("SELECT count(*) FROM grupo WHERE chave IS NULL")),
             QStringList(semChaves ? "3" : "1"));
    // The server's own collator version stays: the program fills the keys by it.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT versao FROM chaves")), Banco::versaoChaves());

    // New rows take keys past the file's, also past the removed contact's, which is never given again.
    const QString novos[][2] = {
        {"agenda", "INSERT INTO agenda (nome) VALUES ('Novo') RETURNING \"código\""},
        {"compromisso", "INSERT INTO compromisso (Titulo) VALUES ('Novo') RETURNING codigo"},
        {"grupo", "INSERT INTO grupo (nome) VALUES ('Novo') RETURNING \"código\""},
    };
    // SQLite keeps the highest key given in sqlite_sequence. For the contacts that is 24, the
    // removed one's, so the server has to give 25; the appointments and the groups, three each, go
    // on at 4.
    for (const auto &[tabela, sql] : novos) {
        const QStringList sequencia =
            celulas(arquivo.db(), QStringLiteral("SELECT seq + 1 FROM sqlite_sequence WHERE name = '%1'").arg(tabela));
        QCOMPARE(QStringList(consultar(banco, sql)), sequencia);
    }
    // The file's highest contact is 23 and the new one is 25, two more, because 24 belonged to the
    // removed contact.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT max(\"código\") FROM agenda")),
             QString::number(celulas(arquivo.db(), QStringLiteral("SELECT max(\"código\") FROM agenda")).value(0).toInt() + 2));
}

// Three kinds of refusal: a server that already holds something, a side that cannot be opened or
// written, and a server whose triggers change what is sent, which shows only when the copy is
// compared with the file.
void tst_servidor::envioRecusado_data()
{
    QTest::addColumn<QString>("preparo"); // run by the superuser on the server's database first
    QTest::addColumn<bool>("comoLeitor");
    QTest::addColumn<QString>("senha"); // of the file; "" for its own
    QTest::addColumn<bool>("parado");
    QTest::addColumn<QString>("inicio"); // how the description starts

    const QString ocupado = QStringLiteral("o banco de dados do servidor já tem uma agenda; envie para um banco de dados vazio.");
    // One row for each place where an agenda may hold something. A note counts as well, although
    // its twelve rows are there even when the server is empty.
    QTest::newRow("contato no servidor") << "INSERT INTO agenda (nome) VALUES ('Já estava')" << false << "" << false << ocupado;
    QTest::newRow("compromisso no servidor") << "INSERT INTO compromisso (Titulo) VALUES ('Já estava')" << false << ""
                                             << false << ocupado;
    QTest::newRow("grupo no servidor") << "INSERT INTO grupo (nome, chave) VALUES ('Já', 'já')" << false << "" << false << ocupado;
    QTest::newRow("anotação no servidor") << "UPDATE anotacoes SET texto = 'Férias' WHERE mes = 'JULHO'" << false << ""
                                          << false << ocupado;
    QTest::newRow("leitor") << "" << true << "" << false << "não há permissão para gravar no banco de dados.";
    QTest::newRow("senha do arquivo errada") << "" << false << "outra" << false << "a senha do banco de dados não confere.";
    QTest::newRow("servidor parado") << "" << false << "" << true << "não foi possível conectar ao servidor de banco de dados: ";
    // What the server keeps differs from what it was sent: the check before the commit sees it.
    QTest::newRow("servidor que muda um texto")
        << "CREATE FUNCTION maiusculas() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.cidade := upper(NEW.cidade);"
           " RETURN NEW; END$$; CREATE TRIGGER maiusculas BEFORE INSERT ON agenda FOR EACH ROW EXECUTE FUNCTION maiusculas()"
        << false << "" << false << "os contatos no servidor não conferem com os do arquivo depois da cópia.";
    QTest::newRow("servidor que perde uma linha")
        << "CREATE FUNCTION perder() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RETURN CASE WHEN NEW.codigo = 2 THEN NULL"
           " ELSE NEW END; END$$; CREATE TRIGGER perder BEFORE INSERT ON compromisso FOR EACH ROW EXECUTE FUNCTION perder()"
        << false << "" << false << "os compromissos no servidor não conferem com os do arquivo depois da cópia.";
    QTest::newRow("servidor que muda uma anotação")
        << "CREATE FUNCTION maiusculas() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN NEW.texto := upper(NEW.texto); RETURN NEW;"
           " END$$; CREATE TRIGGER maiusculas BEFORE UPDATE ON anotacoes FOR EACH ROW EXECUTE FUNCTION maiusculas()"
        << false << "" << false << "os textos das anotações no servidor não conferem com os do arquivo depois da cópia.";
}

// Whatever the refusal, the server's rows and sequences and the file's bytes have to be the same
// afterwards, and no count of rows sent may be given.
void tst_servidor::envioRecusado()
{
    QFETCH(QString, preparo);
    QFETCH(bool, comoLeitor);
    QFETCH(QString, senha);
    QFETCH(bool, parado);
    QFETCH(QString, inicio);
    const QString caminho = arquivoComAgenda(0);
    QVERIFY(!caminho.isEmpty());
    const QByteArray bytes = Ambiente::lerArquivo(caminho);
    const QString banco = bancoComEsquema();
    if (!preparo.isEmpty())
        QVERIFY(pg->executar(preparo, banco));
    // Taken after the preparation and before the server is stopped, since consultar needs it
    // running.
    const QString antes = estado(banco);
    if (parado)
        QVERIFY(pg->parar());

    Banco::Arquivo arquivo = origem(caminho);
    if (!senha.isEmpty())
        arquivo.senha = senha;
    int avisos = 0;
    const Banco::Envio envio = Banco::enviarAgenda(arquivo, comoLeitor ? leitor(banco) : dono(banco), [&avisos](qint64, qint64) {
        ++avisos;
        return true;
    });
    QVERIFY2(envio.erro.startsWith(inicio), qPrintable(envio.erro));
    // A refusal is neither a cancellation nor a doubt about the commit; the window tells these
    // apart for the person.
    QVERIFY(!envio.cancelado && !envio.incerto);
    QCOMPARE(envio.contatos + envio.compromissos + envio.grupos, 0);
    if (parado)
        QVERIFY(pg->iniciar());
    QCOMPARE(estado(banco), antes);
    QCOMPARE(Ambiente::lerArquivo(caminho), bytes);
    // Only a check against the file finds a difference after every row went over.
    QCOMPARE(avisos > 0, preparo.contains(QLatin1String("TRIGGER")));
}

// The moment is a share of the rows: 0 is the first report, before a row goes, and 1 is the last
// one, after the copy was checked and before the commit.
void tst_servidor::envioInterrompido_data()
{
    QTest::addColumn<double>("quando"); // the share of the rows sent by then
    QTest::addColumn<bool>("parar");    // the server stops then; else the sending is cancelled
    QTest::addColumn<QString>("inicio"); // how the description starts; "" for none
    QTest::addColumn<bool>("incerto");

    const QString caiu = QStringLiteral("não foi possível conectar ao servidor de banco de dados: ");
    QTest::newRow("cancelado antes da primeira linha") << 0.0 << false << "" << false;
    QTest::newRow("cancelado no meio dos contatos") << 0.3 << false << "" << false;
    QTest::newRow("cancelado depois da conferência") << 1.0 << false << "" << false;
    QTest::newRow("servidor parado no meio dos contatos") << 0.5 << true << caiu << false;
    // The connection is gone when the commit goes out: whether it went through cannot be told.
    QTest::newRow("servidor parado antes da confirmação") << 1.0 << true << caiu << true;
}

// Cancels a sending, or stops the server under it, at a chosen moment, and sees that nothing stays
// on the server and that the same sending works afterwards.
void tst_servidor::envioInterrompido()
{
    QFETCH(double, quando);
    QFETCH(bool, parar);
    QFETCH(QString, inicio);
    QFETCH(bool, incerto);
    // Enough rows for the progress to be told several times while the contacts go over.
    const QString caminho = arquivoComAgenda(2500);
    QVERIFY(!caminho.isEmpty());
    const QByteArray bytes = Ambiente::lerArquivo(caminho);
    const QString banco = bancoComEsquema();
    const QString vazio = estado(banco);

    bool feito = false;
    qint64 momento = -1;
    const Banco::Envio envio = Banco::enviarAgenda(origem(caminho), dono(banco), [&](qint64 feitas, qint64 total) {
        // With 2503 contacts the total is 2522 rows, so a share of 0.3 acts at the first report of
        // 757 or more. The flag keeps it to one time, as reports may go on after the server has
        // stopped.
        if (feito || feitas < quando * total)
            return true;
        feito = true;
        momento = feitas;
        // When the server is stopped, a true result lets the sending run into the lost connection
        // by itself; false is the person's cancellation.
        return parar ? pg->parar() : false;
    });
    QVERIFY(feito);
    // A share above zero must have acted after some rows had gone, or the case would be the same
    // as the first.
    QVERIFY(quando == 0.0 || momento > 0);
    QVERIFY2(inicio.isEmpty() ? envio.erro.isEmpty() : envio.erro.startsWith(inicio), qPrintable(envio.erro));
    QCOMPARE(envio.cancelado, !parar);
    QCOMPARE(envio.incerto, incerto);
    // Only the stop just before the commit may add this advice; elsewhere the transaction is known
    // to be undone, and the warning would send the person to look for nothing.
    QCOMPARE(envio.erro.endsWith(QStringLiteral(" A conexão caiu enquanto o envio era confirmado: confira no servidor se a"
                                                " agenda chegou antes de enviá-la de novo.")),
             incerto);
    if (parar)
        QVERIFY(pg->iniciar());
    // The server was stopped in the middle of a transaction, and starting it again has to bring
    // back the empty agenda.
    QCOMPARE(estado(banco), vazio);
    QCOMPARE(Ambiente::lerArquivo(caminho), bytes);

    // The next sending finds the server as it was, and goes through.
    const Banco::Envio depois = Banco::enviarAgenda(origem(caminho), dono(banco));
    QCOMPARE(resultado(depois), QStringLiteral("2503/3/3"));
}

void tst_servidor::janelaDoEnvio_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("pontos");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<int>("icone");
    QTest::addColumn<QString>("situacao"); // what the window shows behind the message
    // Three font sizes for each of the three outcomes, nine rows, because a label that fits at 9
    // points may be cut at 14.
    for (int pontos : {9, 11, 14}) {
        QTest::addRow("enviada %d pt", pontos)
            << "enviada" << pontos << "A agenda foi enviada para o servidor: 3 contatos, 3 compromissos e 3 grupos."
            << "Enviar agenda para o servidor" << int(QMessageBox::Information) << "Agenda enviada.";
        QTest::addRow("cancelada %d pt", pontos) << "cancelada" << pontos << "Envio cancelado; o servidor ficou como estava."
                                                 << "Enviar agenda para o servidor" << int(QMessageBox::Information)
                                                 << "Envio cancelado.";
        QTest::addRow("recusada %d pt", pontos)
            << "recusada" << pontos
            << "Ocorreu o seguinte erro ao tentar enviar a agenda para o servidor: o banco de dados do servidor já tem uma"
               " agenda; envie para um banco de dados vazio. O servidor ficou como estava."
            << "Erro" << int(QMessageBox::Critical) << "O envio falhou.";
    }
}

// Runs the real window from start to message for a sending that works, one cancelled and one
// refused, and looks at it at the moment its message appears.
void tst_servidor::janelaDoEnvio()
{
    QFETCH(QString, caso);
    QFETCH(int, pontos);
    QFETCH(QString, texto);
    QFETCH(QString, titulo);
    QFETCH(int, icone);
    QFETCH(QString, situacao);
    // Stands in for the platform's message boxes: it records what would be shown and goes on
    // without a person to press the button.
    PlataformaFalsa plataforma;
    const QString caminho = arquivoComAgenda(0);
    QVERIFY(!caminho.isEmpty());
    const QString banco = bancoComEsquema();
    if (caso == QLatin1String("recusada"))
        QVERIFY(pg->executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Já estava')"), banco));
    // Looks the window up anew on each call, since it exists only while frmenviar::enviar runs;
    // null means that it is not on screen.
    auto aberta = [] {
        for (QWidget *janela : QApplication::topLevelWidgets())
            if (janela->objectName() == QLatin1String("frmenviar") && janela->isVisible())
                return janela;
        return static_cast<QWidget *>(nullptr);
    };
    // The person presses Cancelar as soon as the window shows.
    if (caso == QLatin1String("cancelada"))
        QTimer::singleShot(0, [&aberta] { filho<QAbstractButton>(aberta(), QStringLiteral("cmdcancelar"))->click(); });

    QString vista;
    // Called when the message would appear, with the sending window still behind it. Afterwards
    // the window is gone, so what it shows is gathered into a text here and compared later.
    plataforma.aoMostrarMensagem = [&](const PlataformaFalsa::Mensagem &) {
        const QWidget *janela = aberta();
        if (!janela) {
            vista = QStringLiteral("window closed before its message");
            return;
        }
        const auto *barra = filho<QProgressBar>(janela, QStringLiteral("barraprogresso"));
        // A label or button smaller than its own minimum size hint cannot show its whole text; the
        // names of such widgets are listed, and the list has to be empty.
        QStringList cortados;
        for (const QWidget *w : janela->findChildren<QWidget *>())
            if (w->isVisible() && (qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w))
                && (w->width() < w->minimumSizeHint().width() || w->height() < w->minimumSizeHint().height()))
                cortados << w->objectName();
        vista = QStringLiteral("%1 | %2 | %3 of %4 | cut: %5")
                    .arg(janela->windowTitle(), filho<QLabel>(janela, QStringLiteral("lblsituacao"))->text())
                    .arg(barra->value())
                    .arg(barra->maximum())
                    .arg(cortados.join(u','));
    };
    // The font belongs to the whole application, so it is kept and put back as soon as the window
    // is done, before a check can leave the test.
    const QFont original = QApplication::font();
    QFont fonte = original;
    fonte.setPointSize(pontos);
    QApplication::setFont(fonte);
    // Returns only when the window has closed, so the message and the view are complete for the
    // checks that follow.
    frmenviar::enviar(nullptr, origem(caminho), dono(banco));
    QApplication::setFont(original);

    // Checked before the message is read by its index, which would not be valid on an empty list.
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, texto);
    QCOMPARE(plataforma.mensagens[0].titulo, titulo);
    QCOMPARE(int(plataforma.mensagens[0].icone), icone);
    // Over the window, which shows the whole sending only when it went through, and nothing cut.
    QCOMPARE(vista, QStringLiteral("Enviar agenda para o servidor | %1 | %2 of 1000 | cut: ")
                        .arg(situacao)
                        .arg(caso == QLatin1String("enviada") ? 1000 : 0));
    QVERIFY(!aberta());
    // The file has three contacts, so a sending that worked leaves 3; the refused one leaves the 1
    // that was there before, and the cancelled one 0.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT count(*) FROM agenda")),
             caso == QLatin1String("enviada") ? QStringLiteral("3") : caso == QLatin1String("recusada") ? QStringLiteral("1") : QStringLiteral("0"));
}

// A restore puts a copy in the place of the server's agenda, codes and keys included, and undoes
// whatever was saved after the copy.
void tst_servidor::restauracaoNoServidor()
{
    bool passageira = false;
    const QString banco = novoBanco();
    const Banco::Servidor servidor = dono(banco);
    QCOMPARE(Banco::conectar(servidor, &passageira), QString());
    gravarNomes();
    QString erro;
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {QStringLiteral("Família")}, &erro));
    QVERIFY(Banco::gravar(QStringLiteral("UPDATE anotacoes SET texto = ? WHERE mes = ?"),
                          {QStringLiteral("Carnaval"), QStringLiteral("MARÇO")}, &erro));
    // One text with the contacts, their codes and sort keys in hex, the groups and the months that
    // have a note, taken before the copy, after the later saves and after the restore.
    auto agenda = [&] {
        return consultar(banco, QStringLiteral("SELECT string_agg(\"código\" || ':' || nome || ':' || encode(ordem_nome, 'hex'), ',' ORDER BY 1)"
                                               " || (SELECT string_agg(nome, ',') FROM grupo)"
                                               " || (SELECT string_agg(mes || texto, ',' ORDER BY mes) FROM anotacoes WHERE texto <> '')"
                                               " FROM agenda"));
    };
    const QString antes = agenda();
    const QString copia = pasta.filePath(QStringLiteral("para-restaurar.mdb"));
    QVERIFY2(Banco::copiarPara(copia, QStringLiteral("senha"), &erro), qPrintable(erro));

    // Saves after the copy, which the restore undoes.
    QVERIFY(Banco::gravar(QStringLiteral("DELETE FROM agenda WHERE nome = ?"), {QStringLiteral("José")}, &erro));
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {QStringLiteral("Trabalho")}, &erro));
    QVERIFY(Banco::gravar(QStringLiteral("UPDATE anotacoes SET texto = ? WHERE mes = ?"),
                          {QStringLiteral("Férias"), QStringLiteral("JULHO")}, &erro));
    // Without a difference here, the final comparison would hold even for a restore that did
    // nothing.
    QVERIFY(agenda() != antes);

    // A copy of another password is refused, and the server keeps its rows.
    const QString depois = agenda();
    // The wrong password has to be found before the server's rows are touched.
    QVERIFY(!Banco::substituirAgenda(Banco::Arquivo{copia, false, QStringLiteral("outra")}, servidor).erro.isEmpty());
    QCOMPARE(agenda(), depois);

    const Banco::Envio envio = Banco::substituirAgenda(Banco::Arquivo{copia, false, QStringLiteral("senha")}, servidor);
    QVERIFY2(envio.erro.isEmpty(), qPrintable(envio.erro));
    QCOMPARE(envio.contatos, qint64(NomesDeBusca.size()));
    QCOMPARE(agenda(), antes);
    // The shared connection sees it, and a new contact takes a new key.
    QCOMPARE(Banco::conectar(servidor, &passageira), QString());
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {QStringLiteral("Nova")}, &erro));
    // The codes go on after the highest one of the copy: with 25 names the new contact is 26.
    QCOMPARE(consultar(banco, QStringLiteral("SELECT \"código\" FROM agenda WHERE nome = 'Nova'")),
             QString::number(NomesDeBusca.size() + 1));
}

void tst_servidor::listaDeContatosNoServidor()
{
    PlataformaFalsa plataforma;
    const QString banco = novoBanco();
    // The guard lives to the end of the test, so the window finds the same server in the settings
    // each time it connects.
    const auto fim = abrirPelasConfiguracoes(banco);
    QCOMPARE(Conexao().driverName(), QStringLiteral("QPSQL"));
    gravarNomes();

    frmcontato *janela = mostrar<frmcontato>();
    janela->Carregartudo();
    auto *lista = janela->findChild<ListaTabela *>(QStringLiteral("lstcontato"));
    // The list loads its rows in parts, so it is brought to its end before the rows are counted.
    lista->concluir();
    QCOMPARE(lista->contagem(), NomesDeBusca.size());
    // Column 1 of the list holds the name.
    auto nomes = [lista] {
        QStringList todos;
        for (int i = 0; i < lista->contagem(); ++i)
            todos << lista->texto(i, 1);
        return todos;
    };
    // A search as the person types it, without regard to case.
    QTest::keyClicks(janela->findChild<QLineEdit *>(QStringLiteral("txtbusca")), QStringLiteral("CONCEI"));
    // Typing only starts the search through the event loop, so the pending events run before the
    // list is brought to its end.
    QCoreApplication::processEvents();
    lista->concluir();
    // The spelling in capitals comes first although it was saved second, so the order comes from
    // the sort key and not from the code.
    QCOMPARE(nomes(), QStringList({"CONCEIÇÃO", "Conceição"}));
    // Another PC's save shows within a second, in the filtered list too.
    QVERIFY(pg->executar(QStringLiteral("INSERT INTO agenda (nome, grupo) VALUES ('Conceição Evaristo', ' ')"), banco));
    // Nobody touches the window here: the wait runs the event loop, in which the window finds out
    // about the other session's save by itself.
    QTRY_COMPARE_WITH_TIMEOUT(lista->contagem(), 3, 3000);
    QVERIFY(nomes().contains(QStringLiteral("Conceição Evaristo")));
    QVERIFY2(plataforma.mensagens.isEmpty(), qPrintable(plataforma.mensagens.value(0).texto));
    janela->close();
}

void tst_servidor::estatisticasNoServidor()
{
    PlataformaFalsa plataforma;
    const auto fim = abrirPelasConfiguracoes(novoBanco());
    QCOMPARE(Conexao().driverName(), QStringLiteral("QPSQL"));
    // "Amigos " and "AMIGOS" have to count for the same group, in spite of the space and the
    // capitals, and Davi's lone space stands for no group.
    for (const QString &sql : {QStringLiteral("INSERT INTO grupo (nome) VALUES ('Amigos'), ('Trabalho'), ('Vazio')"),
                               QStringLiteral("INSERT INTO agenda (nome, grupo, tipo) VALUES ('Ana', 'Amigos ', 'f'),"
                                              " ('Bia', 'AMIGOS', 'j'), ('Caio', 'Trabalho', 'f'), ('Davi', ' ', 'f')")})
        QVERIFY2(Banco::gravar(sql, {}, nullptr), qPrintable(sql));

    // Each group is counted while the groups are read: the connection must serve both.
    frmestagenda *janela = mostrar<frmestagenda>();
    janela->carregar();
    QVERIFY2(plataforma.mensagens.isEmpty(), qPrintable(plataforma.mensagens.value(0).texto));
    const auto *lista = filho<ListaTabela>(janela, QStringLiteral("lstgrupo"));
    QStringList grupos;
    for (int i = 0; i < lista->contagem(); ++i)
        grupos << lista->texto(i, 0) + u'=' + lista->texto(i, 1);
    // Sorted, so that the check is about the counts and not about the order of the list.
    grupos.sort();
    QCOMPARE(grupos, QStringList({"Amigos=2", "Trabalho=1", "Vazio=0"}));
    // Ana, Caio and Davi are marked "f" and Bia "j", which gives 3 and 1 of the 4 contacts.
    QCOMPARE(filho<QLabel>(janela, QStringLiteral("lblestbasicas"))->text(),
             QStringLiteral("Total de contatos cadastrados: 4\r\n\r\nTotal de Pessoas Físicas: 3\r\n\r\n"
                            "Total de Pessoas Jurídicas: 1"));
    janela->close();
}

void tst_servidor::variosProgramasNoServidor_data()
{
    QTest::addColumn<QString>("falha");
    QTest::newRow("quatro programas") << "";
    QTest::newRow("servidor reiniciado no meio") << "reinício";
    QTest::newRow("um programa morto no meio") << "morte";
}

// Four separate programs save to the same database at once, undisturbed, through a restart of the
// server, or with one of them killed; afterwards what they reported as saved is compared with what
// the server holds.
void tst_servidor::variosProgramasNoServidor()
{
    QFETCH(QString, falha);
    const QString banco = novoBanco();
    {
        // The schema is made beforehand, so that the programs compete over saves alone; the race
        // to make it has a test of its own above.
        const Ligacao esquema(QStringLiteral("esquema"));
        QCOMPARE(Postgres::abrirConexao(esquema.nome(), dono(banco)).texto, QString());
    }
    const Banco::Servidor s = dono(banco);
    // The address, port, database and user go in one argument, separated by bars. The last two are
    // put in by a single arg() call, so a percent sign in the database's name would not be taken
    // for a marker.
    const QString destino = QStringLiteral("servidor:%1|%2|%3|%4").arg(s.endereco).arg(s.porta).arg(s.banco, s.usuario);
    // The programs' libpq finds the password where a person's finds it when the keyring has none.
    qputenv("PGPASSWORD", ServidorPostgres::SenhaDono.toUtf8());
    // initTestCase clears these variables only once, so the password must not stay in the
    // environment for later tests.
    const auto semSenha = qScopeGuard([] { qunsetenv("PGPASSWORD"); });
    const int gravacoes = carga(1000, 150);
    // Declared before the programs that keep their settings in it, so it is removed after they are
    // gone.
    QTemporaryDir config;
    std::vector<std::unique_ptr<Gravador>> gravadores;
    for (int i = 0; i < 4; ++i)
        gravadores.push_back(std::make_unique<Gravador>(destino, gravacoes, QString::number(i), config.path()));
    // A third of the way: the server restarts under every program, or one program is killed.
    for (int i = 0; !falha.isEmpty() && i < gravacoes / 3; ++i)
        QVERIFY(gravadores[0]->esperarLinha());
    // By now the first program has reported a third of its saves, for example 50 lines if each
    // makes 150. The others are not waited for and may be ahead or behind.
    if (falha == QLatin1String("reinício"))
        QVERIFY(pg->reiniciar());
    else if (falha == QLatin1String("morte"))
        gravadores[0]->matar();
    QStringList linhas;
    for (size_t i = 0; i < gravadores.size(); ++i) {
        // A killed program cannot finish or reach its full count, so it is left out of these two
        // checks. Its lines are still added below, because a save it reported before dying has to
        // be on the server.
        if (falha != QLatin1String("morte") || i > 0) {
            QVERIFY2(gravadores[i]->terminar(), qPrintable(gravadores[i]->linhas().join(u'\n').right(500)));
            QCOMPARE(gravadores[i]->linhas().size(), gravacoes);
        }
        linhas += gravadores[i]->linhas();
    }
    // The second argument tells whether the run was disturbed, and the function is how the rows
    // are read back: by the superuser, one line for each row.
    conferirGravacoes(linhas, !falha.isEmpty(), [&](const QString &sql) { return consultar(banco, sql).split(u'\n'); });
}

// The class with Q_OBJECT is defined in a source file and not in a header, so the code that moc
// generates for it has to be included after it.
LUMARO_TEST_MAIN(tst_servidor)
#include "tst_servidor.moc"
