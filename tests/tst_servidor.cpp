#include "servidorpostgres.h"

#include "banco.h"
#include "motor.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

// The store's engine for a database server, against a real one.
class tst_servidor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void marcadoresNumerados_data();
    void marcadoresNumerados();
    void leituraEmLotes_data();
    void leituraEmLotes();
    void leiturasAoMesmoTempo();
    void leituraQueFalha();
    void noticiasDeOutraConexao();
    void comandoPreparado();

private:
    QSqlDatabase m_db;
    std::unique_ptr<ServidorPostgres> m_servidor;
};

void tst_servidor::initTestCase()
{
    m_servidor = std::make_unique<ServidorPostgres>();
    QVERIFY2(m_servidor->falha().isEmpty(), qPrintable(m_servidor->falha()));
}

void tst_servidor::init()
{
    QVERIFY(m_servidor->executar(QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t (id bigint PRIMARY KEY, nome text, nota text);"
                                                " INSERT INTO t SELECT i, 'Nome ' || i, CASE WHEN i % 2 = 0 THEN 'par' END"
                                                " FROM generate_series(1, 3000) i; ALTER TABLE t OWNER TO lumaro")));
    m_db = m_servidor->conectar(QStringLiteral("teste"));
    QVERIFY2(m_db.isOpen(), qPrintable(m_db.lastError().text()));
}

void tst_servidor::cleanup()
{
    m_db = {};
    QSqlDatabase::removeDatabase(QStringLiteral("teste"));
    QSqlDatabase::removeDatabase(QStringLiteral("outro"));
}

void tst_servidor::marcadoresNumerados_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("numerada");
    QTest::newRow("dois") << "select * from t where a = ? and b like ?" << "select * from t where a = $1 and b like $2";
    QTest::newRow("dentro de um texto") << "select '?', ? from t" << "select '?', $1 from t";
    QTest::newRow("aspas dobradas") << "select 'it''s ?', ?" << "select 'it''s ?', $1";
    QTest::newRow("nome entre aspas") << "select \"a?\" from t where x = ?" << "select \"a?\" from t where x = $1";
    QTest::newRow("nenhum") << "select 1" << "select 1";
}

void tst_servidor::marcadoresNumerados()
{
    QFETCH(QString, sql);
    QFETCH(QString, numerada);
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
    QTest::newRow("só o primeiro lote") << "select * from t where id <= ? order by id" << QVariantList{128} << 128 << qint64(128);
    QTest::newRow("fim no segundo lote") << "select * from t where id <= ? order by id" << QVariantList{640} << 640 << qint64(640);
    QTest::newRow("nenhuma") << "select * from t where nome = ?" << QVariantList{QStringLiteral("x' or 1=1 --")} << 0 << qint64(0);
    QTest::newRow("texto com aspas e interrogação") << "select * from t where nome like ? and '?' = '?' order by id"
                                                    << QVariantList{QStringLiteral("Nome 29__")} << 100 << qint64(2999);
}

void tst_servidor::leituraEmLotes()
{
    QFETCH(QString, sql);
    QFETCH(QVariantList, valores);
    QFETCH(int, linhas);
    QFETCH(qint64, ultimo);
    Leitura leitura(m_db, sql, valores);
    QVERIFY(leitura.valida());
    const int id = leitura.coluna(u"ID");
    const int nome = leitura.coluna(u"nome");
    const int nota = leitura.coluna(u"nota");
    QVERIFY(id >= 0 && nome >= 0 && nota >= 0);
    QCOMPARE(leitura.coluna(u"outra"), -1);
    int lidas = 0;
    qint64 anterior = 0;
    while (leitura.proxima()) {
        ++lidas;
        anterior = leitura.inteiro(id);
        QCOMPARE(leitura.texto(nome).toString(), QStringLiteral("Nome %1").arg(anterior));
        // NULL reads as empty.
        QCOMPARE(leitura.texto(nota).toString(), anterior % 2 == 0 ? QStringLiteral("par") : QString());
    }
    QVERIFY(!leitura.falhou());
    QCOMPARE(lidas, linhas);
    QCOMPARE(anterior, ultimo);
}

void tst_servidor::leiturasAoMesmoTempo()
{
    // Two lists reading in parts, and a plain statement between their rows, on one connection.
    auto primeira = std::make_unique<Leitura>(m_db, QStringLiteral("select id from t order by id"));
    auto segunda = std::make_unique<Leitura>(m_db, QStringLiteral("select id from t order by id desc"));
    QSqlQuery q(m_db);
    qint64 soma = 0;
    for (int i = 0; i < 3000; ++i) {
        QVERIFY(primeira->proxima());
        QVERIFY(segunda->proxima());
        QCOMPARE(primeira->inteiro(0) + segunda->inteiro(0), qint64(3001));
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
    QVERIFY(!q.exec(QStringLiteral("DELETE FROM t WHERE id = 1")));
    segunda.reset();
    QVERIFY(q.exec(QStringLiteral("BEGIN")));
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM t WHERE id = 1")), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("COMMIT")));
}

void tst_servidor::leituraQueFalha()
{
    QString texto;
    Banco::definirAviso([&texto](const QString &aviso) { texto = aviso; });
    {
        Leitura leitura(m_db, QStringLiteral("select * from nao_existe"));
        QVERIFY(!leitura.proxima());
        QVERIFY(leitura.falhou());
        QVERIFY(!leitura.proxima());
    }
    // The failed read's transaction is gone: the connection goes on serving.
    Leitura depois(m_db, QStringLiteral("select count(*) from t"));
    QVERIFY(depois.proxima());
    QCOMPARE(depois.inteiro(0), qint64(3000));
    Banco::definirAviso({});
}

void tst_servidor::noticiasDeOutraConexao()
{
    QVERIFY(m_servidor->executar(QStringLiteral(
        "CREATE FUNCTION avisar() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_notify('lumaro', TG_TABLE_NAME);"
        " RETURN NULL; END $$; CREATE TRIGGER t_aviso AFTER INSERT OR UPDATE OR DELETE ON t FOR EACH STATEMENT EXECUTE FUNCTION avisar()")));
    const Motor &motor = motorDe(m_db);
    QCOMPARE(&motor, &Postgres::motor());
    const qint64 inicio = motor.versaoDosDados(m_db);
    QVERIFY(inicio >= 0);
    QCOMPARE(motor.versaoDosDados(m_db), inicio);
    // Our own save is no news.
    QSqlQuery q(m_db);
    QVERIFY(q.exec(QStringLiteral("UPDATE t SET nota = 'nossa' WHERE id = 1")));
    QCOMPARE(motor.versaoDosDados(m_db), inicio);

    QSqlDatabase outro = m_servidor->conectar(QStringLiteral("outro"));
    QSqlQuery deles(outro);
    QVERIFY(deles.exec(QStringLiteral("UPDATE t SET nota = 'deles' WHERE id = 2")));
    QTRY_VERIFY(motor.versaoDosDados(m_db) > inicio);
    const qint64 depois = motor.versaoDosDados(m_db);
    // Nothing is heard inside a read: the news waits for it to end.
    {
        Leitura leitura(m_db, QStringLiteral("select id from t"));
        QVERIFY(leitura.proxima());
        QCOMPARE(motor.versaoDosDados(m_db), depois);
    }
    QVERIFY(m_servidor->executar(QStringLiteral("DROP TRIGGER t_aviso ON t; DROP FUNCTION avisar()")));
}

void tst_servidor::comandoPreparado()
{
    QVERIFY(m_servidor->executar(QStringLiteral("CREATE TABLE c (id bigint PRIMARY KEY, nome text NOT NULL, chave bytea);"
                                                " ALTER TABLE c OWNER TO lumaro")));
    {
        Banco::Comando inserir(m_db, QStringLiteral("INSERT INTO c (id, nome, chave) VALUES (CAST(? AS bigint), ?, ?)"));
        QVERIFY(inserir.valido());
        for (int i = 1; i <= 300; ++i) {
            const QByteArray id = QByteArray::number(i);
            const QByteArray nome = "Conceição " + id + " 'x' ?";
            const QByteArray chave = QByteArray("\0\x01\xff", 3) + id;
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
        inserir.texto(1, "301");
        QVERIFY2(inserir.executar(erro), qPrintable(erro));
    }
    {
        Banco::Comando ler(m_db, QStringLiteral("SELECT id, nome, length(chave), get_byte(chave, 2) FROM c WHERE id <= ? ORDER BY id"));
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
        Banco::Comando ler(m_db, QStringLiteral("SELECT id FROM c"));
        QVERIFY(ler.proxima());
    }
    QSqlQuery q(m_db);
    QVERIFY2(q.exec(QStringLiteral("SELECT count(*) FROM c")), qPrintable(q.lastError().text()));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toLongLong(), 301);
    Banco::Comando errado(m_db, QStringLiteral("SELECT * FROM nao_existe"));
    QVERIFY(!errado.valido());
    QVERIFY(!errado.proxima());
    QVERIFY(errado.falhou());
    QVERIFY(errado.descricao().contains(QStringLiteral("nao_existe")));
}

QTEST_GUILESS_MAIN(tst_servidor)
#include "tst_servidor.moc"
