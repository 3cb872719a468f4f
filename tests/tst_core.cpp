/*
 * Checks the core of the program against real database files and, where one is needed, a real
 * PostgreSQL server: encodings of text and dates, opening, upgrading, checking, copying and
 * restoring the database, order and search, the list and date widgets, and the network settings
 * window. A case typically prepares a file or a setting, calls ConectarBanco() and then looks at
 * Conexao(), at the bytes on disk, and at the messages and dialogs that a PlataformaFalsa
 * recorded. The helpers before the class play the other program: Ferramenta is a bare SQLite
 * connection, and Ambiente::executar writes without filling the key columns. Ambiente::limpar()
 * runs before each case, so the throw-away server is what cases share. SOMENTE_NO_ARQUIVO marks
 * those that make sense only for a database file, with the reason.
 */
#include "ambiente.h"
#include "gravadorexterno.h"
#include "arquivos.h"
#include "janelarede.h"
#include "plataformafalsa.h"
#include "servidorpostgres.h"
#include "sqlitefuncoes.h"

#include "conexao.h"
#include "configuracoes.h"
#include "frmrede.h"
#include "janelas.h"
#include "linhas.h"
#include "listatabela.h"
#include "seletordata.h"
#include "servidorconfigurado.h"
#include "textos.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QTextDocument>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QPushButton>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QClipboard>
#include <QToolButton>
#include <QVBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSettings>
#include <QUuid>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWindow>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <limits>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

// QTest keeps the values of a data column in a QVariant, which needs the type declared.
// senhaSemChaveiro passes whole servers in such a column.
Q_DECLARE_METATYPE(Banco::Servidor)

namespace {

// Reads what is really stored, with a QSettings of its own, rather than asking Configuracoes::ler,
// whose answer may hold for this run only. An absent key gives an empty text.
QString lerConfiguracao(const QString &chave)
{
    QSettings s(Configuracoes::Aplicacao, Configuracoes::Aplicacao);
    s.beginGroup(Configuracoes::Secao);
    return s.value(chave).toString();
}

// Every column of every row of `sql`, as text.
QList<QStringList> linhasDe(const QString &sql)
{
    QSqlQuery q(Conexao());
    // A failed statement is logged and yields no rows, so the caller's comparison fails with the
    // reason printed above it.
    if (!q.exec(sql))
        qWarning() << q.lastError().text();
    QList<QStringList> linhas;
    while (q.next()) {
        QStringList linha;
        // NULL is spelled out, or it could not be told from an empty text when the rows before and
        // after an upgrade are compared.
        for (int i = 0; i < q.record().count(); ++i)
            linha << (q.isNull(i) ? QStringLiteral("NULL") : q.value(i).toString());
        linhas << linha;
    }
    return linhas;
}

// The first column of every row, with `valores` bound in order. A failure, even on a connection
// that is not open, gives a warning and an empty list; the tests of failed openings count on that.
QStringList nomes(const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(Conexao());
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        qWarning() << q.lastError().text();
    QStringList lidos;
    while (q.next())
        lidos << q.value(0).toString();
    return lidos;
}

// Written as another tool would, without the key columns: the next opening fills them.
void inserirContatos(const QStringList &lista)
{
    // One statement for each name, so the contacts take their keys in the order of the list.
    for (const QString &nome : lista)
        Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {nome});
    ConectarBanco();
}

// A connection as a stock SQLite tool opens it: nothing of ours registered.
class Ferramenta
{
public:
    // Without `criar` an absent file is an error that ends the program, rather than a new empty
    // database that would make later checks misleading.
    explicit Ferramenta(const QString &caminho, bool criar = false)
    {
        const int modo = SQLITE_OPEN_READWRITE | (criar ? SQLITE_OPEN_CREATE : 0);
        if (sqlite3_open_v2(QFile::encodeName(caminho).constData(), &m_db, modo, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(caminho), sqlite3_errmsg(m_db));
    }
    ~Ferramenta() { sqlite3_close(m_db); }
    // The destructor closes the handle, so a copy would close the same connection twice.
    Ferramenta(const Ferramenta &) = delete;
    Ferramenta &operator=(const Ferramenta &) = delete;
    // Lent only: the handle stays valid while this object lives, and the caller must not close it.
    sqlite3 *handle() const { return m_db; }

    // The first column of every row; a failure comes back as the error text alone.
    QStringList ler(const QString &sql) const
    {
        sqlite3_stmt *st = nullptr;
        QStringList linhas;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return {QStringLiteral("erro: ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        int rc;
        // A NULL value has no text and comes back as an empty string, unlike in linhasDe.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            linhas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        // `rc` keeps how the loop ended. Rows read before a failure are thrown away, so damage
        // halfway through a table cannot pass for a short result.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return {QStringLiteral("erro: ") + QString::fromUtf8(sqlite3_errmsg(m_db))};
        return linhas;
    }
    // sqlite3_exec runs several statements separated by semicolons, which the downgrades and the
    // half-done saves rely on. A failure ends the whole program, since the case would go on with a
    // file in the wrong state.
    void executar(const QString &sql) const
    {
        char *erro = nullptr;
        if (sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &erro) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), erro);
    }

private:
    sqlite3 *m_db = nullptr;
};

// A digest by which a file is shown to be unchanged. It reads the whole file into memory.
QByteArray resumoArquivo(const QString &caminho)
{
    QFile arquivo;
    // Opened as a regular file only: a pipe would block, and a folder has no bytes. Those and an
    // absent path give an empty digest, so comparing before with after still works for them. The
    // limit is the largest number there is, so size refuses nothing.
    if (Arquivos::abrirComum(arquivo, caminho, std::numeric_limits<qint64>::max()) != Arquivos::Abertura::Aberto)
        return {};
    return QCryptographicHash::hash(arquivo.readAll(), QCryptographicHash::Sha256);
}

// Saves through the program's own path, so that the keys are filled. The default group is a single
// blank, the form in which an empty text is stored. A refused save ends the program.
void gravarContato(const QString &nome, const QString &grupo = QStringLiteral(" "))
{
    QString erro;
    if (!Banco::gravar(QStringLiteral("INSERT INTO agenda (nome, grupo, tipo) VALUES (?, ?, 'f')"), {nome, grupo}, &erro))
        qFatal("%s", qPrintable(erro));
}

// Whether Banco::mudouDesde() tells, through `marca`, of a save another connection committed just now:
// at once on a file, whose data version moves with the commit; a server's notice reaches the socket a
// moment after the commit, well within the second an open list waits between two looks.
bool outroGravou(Banco::Marca &marca)
{
    // A deadline of 0 has expired from the start, so a file gets a single look; a server is asked
    // again every 5 ms for up to a second.
    QDeadlineTimer prazo(Ambiente::noServidor() ? 1000 : 0);
    while (!Banco::mudouDesde(marca)) {
        if (prazo.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

// How the shared connection's engine runs a query: its plan, and whether it sorts the rows itself
// rather than reading them in the order of an index.
// The contact lists' order, namesakes by key.
constexpr char OrdemDaLista[] = "ordem_nome, \"código\"";

// The plan as text, and whether the rows are sorted. A failed statement is returned as its error
// text with `ordena` set, so a caller that expects no sorting fails and prints the reason.
struct Plano
{
    QString texto;
    bool ordena = false;
};

Plano planoDe(const QString &sql)
{
    QSqlQuery q(Conexao());
    Plano plano;
    if (!Ambiente::noServidor()) {
        if (!q.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
            return {q.lastError().text(), true};
        // The fourth column of SQLite's answer describes the step, for example a scan with the
        // name of its index.
        while (q.next())
            plano.texto += q.value(3).toString() + u'\n';
        // SQLite names a temporary B-tree where it has to sort by itself; a plan without one takes
        // the order from an index.
        plano.ordena = plano.texto.contains(QStringLiteral("TEMP B-TREE"));
        return plano;
    }
    // A server sorts a table of a few rows, which costs it nothing; kept from sorting, it reads an
    // index wherever one gives the order.
    if (!q.exec(QStringLiteral("SET enable_sort = off")) || !q.exec(QStringLiteral("EXPLAIN (COSTS OFF) ") + sql))
        return {q.lastError().text(), true};
    while (q.next())
        plano.texto += q.value(0).toString() + u'\n';
    // The setting discourages sorting without forbidding it, so a Sort step that still appears
    // means that no index could give the order.
    plano.ordena = plano.texto.contains(QStringLiteral("Sort"));
    // The setting belongs to the session, and the connection is the shared one: left on, it would
    // change the plans of later queries.
    if (!q.exec(QStringLiteral("RESET enable_sort")))
        return {q.lastError().text(), true};
    return plano;
}

// A file of ours at `caminho` holding one contact, `nome`.
void criarBancoComContato(const QString &caminho, const QString &nome,
                          const QString &senha = Configuracoes::SenhaPadrao)
{
    // Banco::abrir gives back an error text, empty on success, and its last argument lets it
    // create the file. A QVERIFY in this helper leaves only the helper: the failure is recorded
    // and the caller goes on.
    QVERIFY(Banco::abrir(QStringLiteral("criar"), caminho, senha, true).isEmpty());
    {
        // The braces end the query before its connection is removed below; Qt warns about a
        // connection removed while a query still uses it.
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("criar")));
        q.prepare(QStringLiteral("INSERT INTO agenda (nome, adicionais) VALUES (?, ?)"));
        q.addBindValue(nome);
        q.addBindValue(QString(3000, u'x'));
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("criar"));
}

// First SQLite's own check of the whole file, on a connection with nothing of the program, and
// then the lines that the saving programs reported against the rows found. `morto` says whether a
// writer was killed.
void conferirGravacoes(const QString &caminho, const QStringList &linhas, bool morto)
{
    Ferramenta f(caminho);
    QCOMPARE(f.ler(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
    ::conferirGravacoes(linhas, morto, [&f](const QString &sql) { return f.ler(sql); });
}

// Fills the local file with 2000 contacts and damages pages in its middle after this run checked it at
// its first opening, as another machine or a failing disk can: it still opens.
void encherEDanificar()
{
    // Written through the program in one transaction: 2000 rows with 300 letters in the city make
    // the table long enough for its middle to lie well away from the header.
    QVERIFY(Banco::escrever(
        [](QSqlDatabase &db, QString &) {
            return QSqlQuery(db).exec(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                " INSERT INTO agenda (nome, cidade) SELECT printf('Contato %05d', i), printf('%.300c', 'x') FROM n"));
        },
        nullptr));
    // The keys are filled and the file is checked while it is still whole; only then is it
    // damaged.
    ConectarBanco();
    // As much as four pages of 4096 bytes is overwritten from the middle on. The beginning, with
    // the header and the schema, stays, so the file can still be opened.
    Ambiente::danificar(QFileInfo(Banco::caminhoLocal()).size() / 2, 16384);
}

// Overwrites the page of the monthly notes of the closed file of ours at `caminho`, as a failing disk
// can: its contacts still read, even an upgrade reads none of it, and its header says nothing of it.
void danificarAnotacoes(const QString &caminho)
{
    qint64 pagina = 0;
    qint64 tamanho = 0;
    {
        const Ferramenta f(caminho);
        // The virtual table dbstat has one row for each page and names the table or index it
        // belongs to; the highest number is the last page of the notes.
        pagina = f.ler(QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = 'anotacoes'"))
                     .value(0).toLongLong();
        tamanho = f.ler(QStringLiteral("PRAGMA page_size")).value(0).toLongLong();
    }
    // Page 1 holds the header and the schema, which must stay readable. A failed query ends here
    // as well: its error text reads as the number 0.
    QVERIFY(pagina > 1);
    // Pages count from 1, so page n starts at (n - 1) × size: page 5 of 4096 bytes starts at byte
    // 16384.
    Ambiente::danificar((pagina - 1) * tamanho, tamanho, caminho);
}

// Counts the checks of the file that read its pages; while `segurar` is set, a check stays there, with
// the file's read lock, until it is interrupted.
struct Conferencias
{
    // The three fields are atomic because the check runs beside the test, which reads and changes
    // them meanwhile. This one counts the checks that got as far as reading pages.
    std::atomic<int> vezes = 0;
    // Set by the test before an opening, to catch the next check inside its read lock; cleared, it
    // lets the check go on.
    std::atomic<bool> segurar = false;
    // Set while a check is being held, so that the test knows the lock is really taken before it
    // tries to save.
    std::atomic<bool> segurando = false;

    Conferencias()
    {
        Banco::definirPassoDaConferencia([this](const std::function<bool()> &interrompida) {
            ++vezes;
            segurando = segurar.load();
            // Left in two ways: the test clears `segurar`, or the program interrupts the check
            // because someone wants to save. The pause of 1 ms keeps the loop from taking a whole
            // processor.
            while (segurar && !interrompida())
                QThread::msleep(1);
            segurando = false;
        });
    }
    // The hook points at this object, so it has to be taken out before the object goes.
    ~Conferencias() { Banco::definirPassoDaConferencia({}); }
};

// Turns a closed file of ours back into schema version 5, whose index of the lists' order held no whole rows.
void rebaixarParaVersao5(const QString &caminho)
{
    // The version is lowered together with the index, as the opening decides by that number what
    // there is to upgrade. The temporary tool closes the file at the end of the statement.
    Ferramenta(caminho).executar(QStringLiteral("DROP INDEX agenda_ordem;"
                                                "CREATE INDEX agenda_ordem ON agenda (ordem_nome, \"código\", nome);"
                                                "PRAGMA user_version = 5"));
}

// Turns a closed file of ours back into the first schema, whose tables named the program's collations.
void rebaixarParaVersao1(const QString &caminho)
{
    // Built on the version 2 file: this function goes one step further back and leaves the earlier
    // steps to Ambiente.
    Ambiente::rebaixarParaVersao2(caminho);
    Ferramenta f(caminho);
    // The tables and indexes made below name the program's collations, which a bare SQLite
    // connection does not know; creating them would fail.
    QVERIFY(Banco::registrarColacoes(f.handle()) == SQLITE_OK);
    // Used for both sides of INSERT ... SELECT, so the values go by column name, whatever the
    // order of the columns in either table.
    const QString colunas = QStringLiteral("\"código\", nome, grupo, tipo, cpf, nascimento, pais, estado, cidade,"
                                           " bairro, endereco, tel, tel2, cel, email, site, local, adicionais");
    // The contacts move to a new table because SQLite cannot change the collation of a column in
    // place; their keys go along. For the groups, the trigger and the index go before the column
    // they use, since SQLite refuses to drop a column still in use. One transaction holds it all,
    // the version number included.
    f.executar(QStringLiteral(
        "BEGIN;"
        "CREATE TABLE velha (\"código\" INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT NOT NULL COLLATE PTBR,"
        " grupo TEXT, tipo TEXT, cpf TEXT, nascimento TEXT, pais TEXT, estado TEXT, cidade TEXT, bairro TEXT,"
        " endereco TEXT, tel TEXT, tel2 TEXT, cel TEXT, email TEXT, site TEXT, local TEXT, adicionais TEXT);"
        "INSERT INTO velha (%1) SELECT %1 FROM agenda;"
        "DROP TABLE agenda; ALTER TABLE velha RENAME TO agenda;"
        "CREATE INDEX agenda_nome ON agenda (nome);"
        "CREATE INDEX agenda_grupo ON agenda (rtrim(grupo, ' ') COLLATE SEMCASO);"
        "DROP TRIGGER grupo_nome_alterado; DROP INDEX grupo_chave; ALTER TABLE grupo DROP COLUMN chave;"
        "CREATE UNIQUE INDEX grupo_nome ON grupo (nome COLLATE SEMCASO);"
        "DROP TABLE chaves; PRAGMA user_version = 1; COMMIT;").arg(colunas));
}

} // namespace

class tst_core : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServidorPostgres> m_pg;

    // A throw-away server, started by the first test that needs one.
    ServidorPostgres &pg()
    {
        // A run of cases that need no server does not pay for starting one. Callers look at
        // falha() first, since the start may not work.
        if (!m_pg)
            m_pg = std::make_unique<ServidorPostgres>();
        return *m_pg;
    }

private slots:
    // Called before each data row as well, so a row finds no contacts, settings or open connection
    // of the one before.
    void init() { Ambiente::limpar(); }
    // Runs once, after the last case, and lets go of the server while the test application still
    // exists.
    void cleanupTestCase() { m_pg.reset(); }

    void codificacoes_data();
    void codificacoes();
    void datas_data();
    void datas();
    void estatus_data();
    void estatus();
    void horaLonga_data();
    void horaLonga();

    void bancoLocalCriadoNoPrimeiroUso();
    void falhaDeAbertura_data();
    void falhaDeAbertura();
    void bancoEmRede();
    void bancoDaExecucao();
    void falhaNoBancoDaExecucao();
    void conexaoReaproveitada();
    void conexaoNovaComOutraSenhaOuArquivo();
    void memoriaMapeadaSoNoLocal();
    void arquivoOcupadoNaoMudaConfiguracao();
    void senhaGuardadaSoComoResumo();
    void descricaoEmPortugues_data();
    void descricaoEmPortugues();
    void arquivoQueNaoAbre();
    void escritaDesfeitaQuandoUmPassoFalha();
    void escritaConcorrenteEspera_data();
    void escritaConcorrenteEspera();
    void variosProgramasGravando_data();
    void variosProgramasGravando();
    void programaMortoNoMeioDasGravacoes();
    void mudancasDeOutraConexao();
    void mudancasComArquivoTravado();
    void atualizacaoComArquivoTravado();
    void recarregarMantemOLugar_data();
    void recarregarMantemOLugar();
    void listaLongaLidaPorChave_data();
    void listaLongaLidaPorChave();
    void compromissosSemDataLidosPorChave();

    void likeSemCaso_data();
    void likeSemCaso();
    void likeComEscape();
    void likeAtalhos_data();
    void likeAtalhos();
    void likeComoODoSqlite_data();
    void likeComoODoSqlite();
    void surrogataSolta_data();
    void surrogataSolta();
    void ordemPorNome_data();
    void ordemPorNome();
    void ordemServidaPorIndice_data();
    void ordemServidaPorIndice();
    void grupoUnicoSemCaso();
    void arquivoLegivelPorFerramentas();
    void chavesRefeitasComOutroColador_data();
    void chavesRefeitasComOutroColador();
    void migracaoDeVersaoAntiga_data();
    void migracaoDeVersaoAntiga();
    void migracaoQueFalhaNaoDeixaCopias();
    void leituraDeArquivoDanificado();
    void danificadoDepoisDaPrimeiraLista_data();
    void danificadoDepoisDaPrimeiraLista();
    void arquivoConferidoUmaVez();
    void gravacaoDuranteAConferencia_data();
    void gravacaoDuranteAConferencia();
    void arquivoSomenteLeitura_data();
    void arquivoSomenteLeitura();
    void copiaDeSegurancaComOutroGravando();
    void copiaDeSegurancaDeArquivoIncoerente();
    void restauracao_data();
    void restauracao();
    void restauracaoComOutroGravando();

    void listaTabela();
    void linhasEmBlocos();
    void textoSimples_data();
    void textoSimples();
    void abrirArquivo_data();
    void abrirArquivo();
    void arquivoComum_data();
    void arquivoComum();
    void listaPeloTeclado();
    void seletorData();
    void digitarData_data();
    void digitarData();
    void calendarioDoSeletor();
    void focoAtravesDoCalendario();
    void noTopo();
    void filtroDeArquivos();

    void redePrimeiraAbertura();
    void redeMarcarEscolherEDesmarcar();
    void redeAoAbrir_data();
    void redeAoAbrir();
    void redeTestar_data();
    void redeTestar();
    void redeProximaCargaUsaAEscolha();

    void redeServidorPrimeiraAbertura();
    void redeServidorOuArquivo();
    void redeServidorAoAbrir_data();
    void redeServidorAoAbrir();
    void redeServidorCampos();
    void redeServidorTestar_data();
    void redeServidorTestar();
    void servidorConfigurado_data();
    void servidorConfigurado();
    void servidorSobBancoDaExecucao();
    void senhaSemChaveiro_data();
    void senhaSemChaveiro();
    void senhaSemChaveiroLidaPeloLibpq();
    void senhaDaJanelaSemChaveiro();
};

// `t` is the trimmed text, and `tmais` the form kept in the database: the same text followed by
// one blank, so that an empty field becomes a single blank.
void tst_core::codificacoes_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("t");
    QTest::addColumn<QString>("tmais");
    QTest::newRow("vazio") << "" << "" << " ";
    QTest::newRow("brancos") << "   " << "" << " ";
    QTest::newRow("em volta") << "  Rio de Janeiro  " << "Rio de Janeiro" << "Rio de Janeiro ";
    // Only blanks are cut at the ends. The line break after "linha 2" stays, though the blank
    // behind it goes.
    QTest::newRow("quebras ficam") << " linha 1\nlinha 2\n " << "linha 1\nlinha 2\n" << "linha 1\nlinha 2\n ";
    // Zero characters are dropped before the ends are trimmed: " Ana\0 Souza \0" becomes " Ana
    // Souza " and then "Ana Souza". The other way round, the blank before the last zero would
    // stay.
    QTest::newRow("nulos somem") << QStringLiteral(" Ana\u0000 Souza \u0000") << "Ana Souza" << "Ana Souza ";
    QTest::newRow("só nulos") << QStringLiteral("\u0000\u0000") << "" << " ";
}

void tst_core::codificacoes()
{
    QFETCH(QString, texto);
    QFETCH(QString, t);
    QFETCH(QString, tmais);
    QCOMPARE(Textos::T(texto), t);
    QCOMPARE(Textos::Tmais(texto), tmais);
    // The form that reuses the text's own buffer, given room to grow.
    QString proprio = texto;
    // Room for 8 more characters lets the blank be added without a new buffer; the move below
    // chooses the overload that takes the text over.
    proprio.reserve(texto.size() + 8);
    QCOMPARE(Textos::Tmais(std::move(proprio)), tmais);
}

// Stored dates read year/month/day and shown ones day/month/year. What is not a date is shown
// exactly as stored, trailing blank included.
void tst_core::datas_data()
{
    QTest::addColumn<QString>("guardado");
    QTest::addColumn<QString>("mostrado");
    QTest::newRow("com branco") << "1980/05/17 " << "17/05/1980";
    QTest::newRow("sem branco") << "2026/12/31" << "31/12/2026";
    QTest::newRow("não é data") << "abc " << "abc ";
    // The pattern fits but the calendar has no such day, so the text comes back unchanged and is
    // not moved on to March.
    QTest::newRow("dia inválido") << "2026/02/30" << "2026/02/30";
    QTest::newRow("branco só") << " " << " ";
}

void tst_core::datas()
{
    QFETCH(QString, guardado);
    QFETCH(QString, mostrado);
    QCOMPARE(Textos::bancoParaTela(guardado), mostrado);
    const QDate data = Textos::lerDataBanco(guardado);
    // Only real dates make the way back: "1980/05/17 " is read, written again as "1980/05/17" and
    // compared with the trimmed text, since a written date has no trailing blank.
    if (data.isValid()) {
        QCOMPARE(Textos::dataBanco(data), Textos::aparar(guardado));
        QCOMPARE(Textos::lerDataTela(mostrado), data);
    }
}

void tst_core::estatus_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("estatus");
    QTest::newRow("hoje") << "2026/12/31" << "0 dias";
    QTest::newRow("amanhã") << "2027/01/01" << "1 dias";
    QTest::newRow("semana passada") << "2026/12/24" << "-7 dias";
    // A date in the form of the screen is not read as a stored one, and an unreadable date gives
    // an empty status rather than a number.
    QTest::newRow("ilegível") << "31/12/2026" << "";
}

void tst_core::estatus()
{
    QFETCH(QString, data);
    QFETCH(QString, estatus);
    // Whole days from the fixed date 31/12/2026: 2027/01/01 is one day ahead and gives "1 dias",
    // 2026/12/24 is a week behind and gives "-7 dias". The unit does not change with the number.
    QCOMPARE(textoEstatus(Textos::lerDataBanco(data), QDate(2026, 12, 31)), estatus);
}

void tst_core::horaLonga_data()
{
    QTest::addColumn<QString>("formato"); // "" for the user's own long format, pt-BR
    QTest::addColumn<QTime>("hora");
    QTest::addColumn<QString>("texto");
    QTest::newRow("pt-BR") << "" << QTime(14, 5, 9) << "14:05:09";
    QTest::newRow("pt-BR de madrugada") << "" << QTime(0, 0) << "00:00:00";
    QTest::newRow("fuso no fim") << "HH:mm:ss t" << QTime(14, 5, 9) << "14:05:09";
    QTest::newRow("fuso no começo") << "t HH:mm:ss" << QTime(14, 5, 9) << "14:05:09";
    QTest::newRow("fuso por extenso") << "HH:mm:ss tttt" << QTime(14, 5, 9) << "14:05:09";
    // Only the bare `t`, the time zone, goes, with the blank before it. The one inside 'at' is
    // quoted text and stays.
    QTest::newRow("t entre aspas fica") << "HH'h'mm 'at' t" << QTime(14, 5, 9) << "14h05 at";
    QTest::newRow("só um t entre aspas") << "'t' HH:mm t" << QTime(14, 5, 9) << "t 14:05";
    // Two quotes inside quoted text stand for one apostrophe, so the quoted part does not end
    // there and the final `t` is still recognised as the time zone.
    QTest::newRow("aspas dobradas") << "HH 'o''clock' t" << QTime(14, 5, 9) << "14 o'clock";
}

void tst_core::horaLonga()
{
    QFETCH(QString, formato);
    QFETCH(QTime, hora);
    QFETCH(QString, texto);
    // An empty format takes the whole way through horaLonga; the other rows check formatoSemFuso
    // alone, by giving its result to Qt.
    if (formato.isEmpty())
        QCOMPARE(Textos::horaLonga(hora), texto);
    else
        QCOMPARE(hora.toString(Textos::formatoSemFuso(formato)), texto);
}

void tst_core::bancoLocalCriadoNoPrimeiroUso()
{
    SOMENTE_NO_ARQUIVO("the local file's creation; a server database is given its schema in a case of its own");
    PlataformaFalsa plataforma;
    // Makes sure that the file found further down was made by the opening and not left by an
    // earlier case.
    QVERIFY(!QFile::exists(Banco::caminhoLocal()));
    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(QFile::exists(Banco::caminhoLocal()));
    QCOMPARE(nomes(QStringLiteral("select mes from anotacoes")),
             QStringList({"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO", "JULHO", "AGOSTO",
                          "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"}));
    // The classic rollback journal, which is deleted after each save. A file in WAL mode could not
    // be shared through a network folder, because its users need memory in common.
    QCOMPARE(nomes(QStringLiteral("PRAGMA journal_mode")), QStringList({"delete"}));

    // A second opening finds the same file and adds nothing.
    ConectarBanco();
    QCOMPARE(nomes(QStringLiteral("select count(*) from anotacoes")), QStringList({"12"}));
}

// `caso` says how the configured file is made and `descricao` is the part of the message that
// tells this failure from the others.
void tst_core::falhaDeAbertura_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("descricao");
    // The setting is compared letter for letter with "SemRede", so the lower-case word is taken
    // for the path of a file, which does not exist.
    QTest::newRow("SemRede em minúsculas") << "semrede" << "não foi encontrado";
    QTest::newRow("caminho inalcançável") << "inalcancavel" << "não foi encontrado";
    QTest::newRow("não é banco") << "texto" << "não é um banco de dados";
    QTest::newRow("arquivo vazio") << "vazio" << "não é um banco de dados do Lumaro";
    QTest::newRow("cópia truncada") << "truncado" << "o banco de dados está danificado.";
    QTest::newRow("banco de outro programa") << "outro" << "não é um banco de dados do Lumaro";
    QTest::newRow("senha errada") << "senha" << "senha do banco de dados não confere";
    QTest::newRow("versão mais nova") << "nova" << "criado por uma versão mais nova do Lumaro";
    QTest::newRow("uma pasta") << "pasta" << "não é um arquivo";
    // Opening a pipe would wait for a writer for good.
    QTest::newRow("uma fila") << "fila" << "não é um arquivo";
}

// Puts a file that cannot be used where the settings point, opens, and checks three things: a
// single message, settings back to the local file, and not one byte of the chosen file changed.
// The next opening then has to work with the local file.
void tst_core::falhaDeAbertura()
{
    SOMENTE_NO_ARQUIVO("a configured file that fails: its path, its bytes, its header, its password");
    QFETCH(QString, caso);
    QFETCH(QString, descricao);
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    QString caminho = pasta.filePath(QStringLiteral("rede.mdb"));
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
    // Makes a proper database with 500 contacts of 500 letters each, so that the truncated copy
    // loses real pages. `caminho` is captured by reference, so the file is made where it points at
    // the time of the call.
    auto criarNosso = [&caminho](const QString &senha) {
        QVERIFY(Banco::abrir(QStringLiteral("criar"), caminho, senha, true).isEmpty());
        // The query is a temporary that ends with its statement, so the connection can be removed
        // right after.
        QSqlQuery(QSqlDatabase::database(QStringLiteral("criar")))
            .exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                                 " INSERT INTO agenda (nome, adicionais) SELECT 'Contato ' || i, printf('%.500c', 'x') FROM n"));
        QSqlDatabase::removeDatabase(QStringLiteral("criar"));
    };
    if (caso == QLatin1String("semrede")) {
        Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("semrede"));
    } else if (caso == QLatin1String("inalcancavel")) {
        Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/mnt/servidor-ausente/dados.mdb"));
    } else if (caso == QLatin1String("texto")) {
        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        // As long as a page but without SQLite's signature at the start.
        arquivo.write(QByteArray(4096, 'x'));
        arquivo.close();
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    } else if (caso == QLatin1String("vazio")) {
        // SQLite itself takes an empty file for a new database and would open it, so refusing it
        // is up to the program.
        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.close();
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    } else if (caso == QLatin1String("outro")) {
        // In WAL mode, whose header a switch of the journal mode would rewrite.
        {
            Ferramenta outro(caminho, true);
            // A table called `agenda` does not make the file one of the program's.
            outro.executar(QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE agenda (nome TEXT)"));
        }
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    } else if (caso == QLatin1String("truncado")) {
        criarNosso(Configuracoes::SenhaPadrao);
        QFile arquivo(caminho);
        // Half the file: the header still tells of all the pages, so the loss can be seen from the
        // length.
        QVERIFY(arquivo.resize(arquivo.size() / 2));
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    } else if (caso == QLatin1String("nova")) {
        criarNosso(Configuracoes::SenhaPadrao);
        // Above any version this program writes. Opening such a file could spoil what it does not
        // know, so it is refused and left as it is.
        Ferramenta(caminho).executar(QStringLiteral("PRAGMA user_version = 99"));
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    } else if (caso == QLatin1String("pasta")) {
        // From here on `caminho` is the folder itself, which has no digest: the comparison at the
        // end is between two empty values.
        caminho = pasta.path();
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    } else if (caso == QLatin1String("fila")) {
        QCOMPARE(::mkfifo(QFile::encodeName(caminho).constData(), 0600), 0);
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    } else {
        // What is left is the case "senha": a proper file whose password is not the configured
        // one.
        criarNosso(QStringLiteral("outra senha"));
        Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    }
    // Taken after the file is prepared and before the first opening.
    const QByteArray antes = resumoArquivo(caminho);

    ConectarBanco();
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(plataforma.mensagens.size(), 1);
    const auto &m = plataforma.mensagens.first();
    QVERIFY2(m.texto.startsWith(QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ")), qPrintable(m.texto));
    QVERIFY2(m.texto.endsWith(QStringLiteral(" o banco de dados foi definido como local, reinicie o software.")), qPrintable(m.texto));
    QVERIFY2(m.texto.contains(descricao), qPrintable(m.texto));
    // One message word for word: no blank more or less around the description.
    if (caso == QLatin1String("senha"))
        QCOMPARE(m.texto, QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: a senha do banco de"
                                         " dados não confere. o banco de dados foi definido como local, reinicie o software."));
    QVERIFY(!m.texto.contains(QStringLiteral("outra senha")));
    QCOMPARE(m.titulo, QStringLiteral("Erro"));
    QCOMPARE(m.icone, QMessageBox::Critical);
    QCOMPARE(m.botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The failure moves the settings to the local file, so the next ConectarBanco() does not
    // stumble over the same file again.
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("0"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
    // Nothing is written to a file that failed: not ours, damaged or refused.
    QCOMPARE(resumoArquivo(caminho), antes);

    // A query on the unopened connection fails quietly; the next call opens the local file.
    QVERIFY(nomes(QStringLiteral("select nome from agenda")).isEmpty());
    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    QCOMPARE(plataforma.mensagens.size(), 1);
    // The name of the connection may be a file address with options after a question mark; only
    // what stands before it is the path.
    QCOMPARE(QFileInfo(Conexao().databaseName().section(u'?', 0, 0)).fileName(), QStringLiteral("dados.mdb"));
}

void tst_core::bancoEmRede()
{
    SOMENTE_NO_ARQUIVO("a database file in a network folder");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("compartilhado.mdb"));
    Ambiente::criarBanco(caminho);
    // Only the path is stored and EmRede stays unset: the path alone is enough to choose the file.
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);

    ConectarBanco();
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(QSqlQuery(Conexao()).exec(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Trabalho')")));
    QCOMPARE(nomes(QStringLiteral("select nome from grupo")), QStringList({"Trabalho"}));
    // The network file is used, not the local one.
    QVERIFY(!QFile::exists(Banco::caminhoLocal()));
}

// A database given for one run wins over the stored choice without changing it. One row written
// under the override tells the two files apart.
void tst_core::bancoDaExecucao()
{
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString guardado = pasta.filePath(QStringLiteral("guardado.mdb"));
    const QString daExecucao = pasta.filePath(QStringLiteral("copia.mdb"));
    Ambiente::criarBanco(guardado);
    Ambiente::criarBanco(daExecucao);
    Configuracoes::gravar(Configuracoes::RedeLocal, guardado);
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));

    Configuracoes::sobreporBanco(daExecucao);
    ConectarBanco();
    QVERIFY(plataforma.mensagens.isEmpty());
    QVERIFY(QSqlQuery(Conexao()).exec(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Só nesta execução')")));
    // Read straight from the store: neither the override nor the opening under it may write there.
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), guardado);
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("1"));

    // Without the override the stored choice is back, and it never saw the row.
    Configuracoes::sobreporBanco({});
    ConectarBanco();
    QVERIFY(nomes(QStringLiteral("select nome from grupo")).isEmpty());
    // Given again, it leads to the same file, where the row of before still is, so the row was
    // really saved and not just kept in a connection.
    Configuracoes::sobreporBanco(daExecucao);
    ConectarBanco();
    QCOMPARE(nomes(QStringLiteral("select nome from grupo")), QStringList({"Só nesta execução"}));
    QVERIFY(!QFile::exists(Banco::caminhoLocal()));
}

// The database given for this run is no database at all. The fall back to the local file must then
// hold for this run alone, unlike a failure of the stored choice, which falhaDeAbertura shows
// being written down.
void tst_core::falhaNoBancoDaExecucao()
{
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString guardado = pasta.filePath(QStringLiteral("guardado.mdb"));
    const QString daExecucao = pasta.filePath(QStringLiteral("texto.mdb"));
    Ambiente::criarBanco(guardado);
    QFile arquivo(daExecucao);
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(QByteArray(4096, 'x'));
    arquivo.close();
    Configuracoes::gravar(Configuracoes::RedeLocal, guardado);
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));

    Configuracoes::sobreporBanco(daExecucao);
    ConectarBanco();
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY2(plataforma.mensagens.first().texto.contains(QStringLiteral("não é um banco de dados")),
             qPrintable(plataforma.mensagens.first().texto));
    // The reset holds for this run only: the stored choice is what the next start uses.
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), guardado);
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("1"));
    // The two ways of reading differ here on purpose: Configuracoes::ler answers for this run,
    // lerConfiguracao shows what is stored.
    QCOMPARE(Configuracoes::ler(Configuracoes::RedeLocal, {}), Configuracoes::SemRede);
    QCOMPARE(Configuracoes::ler(Configuracoes::EmRede, {}), QStringLiteral("0"));

    // The second opening follows this run's answer, so it reaches the local file without another
    // message.
    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(QFileInfo(Conexao().databaseName().section(u'?', 0, 0)).fileName(), QStringLiteral("dados.mdb"));
}

void tst_core::conexaoReaproveitada()
{
    PlataformaFalsa plataforma;
    ConectarBanco();
    // An opening anew gives the connection another name, so an equal name further down means that
    // the connection was kept.
    const QString primeira = Conexao().connectionName();
    QVERIFY(Conexao().isOpen());

    // The same database (the same file with the same password, the same server as the same role) keeps
    // its connection, and a key another tool emptied is filled again as at an opening.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Ana')"));
    // Simulates a tool that knows nothing of the key columns. Keeping the connection must not mean
    // skipping the filling of empty keys.
    Ambiente::executar(QStringLiteral("UPDATE agenda SET ordem_nome = NULL"));
    ConectarBanco();
    QCOMPARE(Conexao().connectionName(), primeira);
    QVERIFY(!Ambiente::ler(QStringLiteral("select ordem_nome from agenda")).isNull());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::conexaoNovaComOutraSenhaOuArquivo()
{
    SOMENTE_NO_ARQUIVO("a file's password, and another file under the same name");
    PlataformaFalsa plataforma;
    ConectarBanco();
    const QString primeira = Conexao().connectionName();
    QVERIFY(Conexao().isOpen());

    // Another password is checked again, and fails.
    Configuracoes::gravar(Configuracoes::SenhaBanco, QStringLiteral("outra"));
    ConectarBanco();
    // The password is part of what identifies a connection: had the open one been kept, a wrong
    // password would have gone unnoticed.
    QVERIFY(Conexao().connectionName() != primeira);
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY2(plataforma.mensagens.first().texto.contains(QStringLiteral("senha")), qPrintable(plataforma.mensagens.first().texto));

    // Another file under the same name is opened anew.
    Configuracoes::gravar(Configuracoes::SenhaBanco, Configuracoes::SenhaPadrao);
    ConectarBanco();
    const QString terceira = Conexao().connectionName();
    QVERIFY(Conexao().isOpen());
    // The second connection that Ambiente keeps on this file has to go first, or it would still
    // hold the file about to be replaced.
    QSqlDatabase::removeDatabase(QStringLiteral("teste-arquivo"));
    QVERIFY(QFile::remove(Banco::caminhoLocal()));
    // Same path, other file: the program cannot go by the name alone, or it would go on reading
    // the removed file through its old handle.
    Ambiente::criarBanco(Banco::caminhoLocal());
    ConectarBanco();
    QVERIFY(Conexao().connectionName() != terceira);
    QCOMPARE(nomes(QStringLiteral("select nome from agenda")), QStringList());
}

void tst_core::memoriaMapeadaSoNoLocal()
{
    SOMENTE_NO_ARQUIVO("a file's PRAGMAs");
    const auto pragma = [](const char *nome) {
        QSqlQuery q(Conexao());
        return q.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(nome))) && q.next() ? q.value(0).toLongLong() : -1;
    };
    ConectarBanco();
    // 1073741824 bytes are 1 GiB of memory mapping.
    QCOMPARE(pragma("mmap_size"), 1073741824);
    // A negative cache size counts KiB, so -65536 is 64 MiB.
    QCOMPARE(pragma("cache_size"), -65536);

    // A file in a network folder is read as SQLite reads by default.
    QTemporaryDir pasta;
    const QString rede = pasta.filePath(QStringLiteral("rede.mdb"));
    Ambiente::criarBanco(rede);
    Configuracoes::gravar(Configuracoes::RedeLocal, rede);
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    // No mapping at all for a shared file: an I/O error on a mapped page reaches the process as a
    // signal rather than as an error code. The -2000 below is SQLite's default cache, 2000 KiB.
    QCOMPARE(pragma("mmap_size"), 0);
    QCOMPARE(pragma("cache_size"), -2000);
}

// A lock passes by itself, so unlike a damaged or absent file it must not send the person back to
// the local database.
void tst_core::arquivoOcupadoNaoMudaConfiguracao()
{
    SOMENTE_NO_ARQUIVO("a shared file's lock at its opening");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("compartilhado.mdb"));
    QVERIFY(Banco::abrir(QStringLiteral("criar"), caminho, Configuracoes::SenhaPadrao, true).isEmpty());
    QSqlDatabase::removeDatabase(QStringLiteral("criar"));
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);

    // Another user holds the file past the wait.
    Banco::definirEspera(100);
    {
        Ferramenta outro(caminho);
        // An exclusive transaction keeps out readers as well, so the opening cannot even look at
        // the header. The wait was cut to 100 ms before, to keep the test short.
        outro.executar(QStringLiteral("BEGIN EXCLUSIVE"));
        ConectarBanco();
        outro.executar(QStringLiteral("ROLLBACK"));
    }
    // Back to the usual wait, which is one value for the whole program and would otherwise hold
    // for later cases.
    Banco::definirEspera(5000);
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens.first().texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: o banco de dados está em uso por "
                            "outro usuário; tente novamente."));
    QCOMPARE(plataforma.mensagens.first().titulo, QStringLiteral("Erro"));
    // The settings stay as they were: had they been reset, the next save would go silently to the
    // local file and the colleagues would not see it.
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("1"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), caminho);

    // Once the lock passes, the next save goes to the shared file.
    ConectarBanco();
    gravarContato(QStringLiteral("Ana"));
    QCOMPARE(plataforma.mensagens.size(), 1);
    // Closed before the tool reads, so that what it finds is what is on disk.
    Banco::fechar();
    QCOMPARE(Ferramenta(caminho).ler(QStringLiteral("select nome from agenda")), QStringList({"Ana"}));
    QVERIFY(!QFile::exists(Banco::caminhoLocal()));
}

void tst_core::senhaGuardadaSoComoResumo()
{
    SOMENTE_NO_ARQUIVO("a file's password, in its bytes");
    ConectarBanco();
    // With the connection closed, everything the program writes is in the file, and the whole of
    // it can be searched for the password as text.
    Banco::fechar();
    QFile arquivo(Banco::caminhoLocal());
    QVERIFY(arquivo.open(QIODevice::ReadOnly));
    QVERIFY(!arquivo.readAll().contains(Configuracoes::SenhaPadrao.toUtf8()));
}

void tst_core::descricaoEmPortugues_data()
{
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("descricao");
    const QString emUso = QStringLiteral("o banco de dados está em uso por outro usuário; tente novamente.");
    const QString semPermissao = QStringLiteral("não há permissão para gravar no banco de dados.");
    QTest::newRow("busy") << SQLITE_BUSY << emUso;
    // An extended code carries its primary code in the low byte: 517 & 255 = 5, which is
    // SQLITE_BUSY. It must get the same sentence as the plain code.
    QTest::newRow("busy snapshot") << SQLITE_BUSY_SNAPSHOT << emUso;
    QTest::newRow("locked") << SQLITE_LOCKED << emUso;
    QTest::newRow("corrupt") << SQLITE_CORRUPT << "o banco de dados está danificado.";
    QTest::newRow("notadb") << SQLITE_NOTADB << "o arquivo não é um banco de dados.";
    QTest::newRow("readonly") << SQLITE_READONLY << semPermissao;
    QTest::newRow("perm") << SQLITE_PERM << semPermissao;
    QTest::newRow("full") << SQLITE_FULL << "o disco está cheio.";
    QTest::newRow("cantopen") << SQLITE_CANTOPEN
                              << "o arquivo do banco de dados não pôde ser aberto (a pasta falta ou não há permissão).";
    // Another extended code, of SQLITE_IOERR: 266 & 255 = 10.
    QTest::newRow("ioerr read") << SQLITE_IOERR_READ << "falha de leitura ou gravação no arquivo do banco de dados.";
    QTest::newRow("constraint unique") << SQLITE_CONSTRAINT_UNIQUE << "já existe um registro com este valor.";
    QTest::newRow("nomem") << SQLITE_NOMEM << "não há memória suficiente.";
    // Only what has no description keeps SQLite's own words.
    QTest::newRow("outro erro") << SQLITE_ERROR << "SQLite says";
}

void tst_core::descricaoEmPortugues()
{
    SOMENTE_NO_ARQUIVO("SQLite's result codes; the server's have their own table");
    QFETCH(int, codigo);
    QFETCH(QString, descricao);
    // Built as the driver builds it, with the SQLite code as text in the last argument. The
    // driver's own words must not appear in the result, whatever the code.
    QCOMPARE(Banco::descricao(QSqlError(QStringLiteral("Driver says"), QStringLiteral("SQLite says"),
                                        QSqlError::StatementError, QString::number(codigo))),
             descricao);
}

void tst_core::arquivoQueNaoAbre()
{
    SOMENTE_NO_ARQUIVO("a file whose folder cannot be opened");
    // The folder of the file is a plain file: SQLite cannot open it, and says so in Portuguese.
    QTemporaryDir pasta;
    QFile pastaFalsa(pasta.filePath(QStringLiteral("pasta")));
    QVERIFY(pastaFalsa.open(QIODevice::WriteOnly));
    pastaFalsa.close();
    const QString caminho = pasta.filePath(QStringLiteral("pasta/dados.mdb"));
    QCOMPARE(Banco::abrir(QStringLiteral("nao-abre"), caminho, Configuracoes::SenhaPadrao, true),
             QStringLiteral("não foi possível abrir o arquivo %1: o arquivo do banco de dados não pôde ser aberto (a pasta"
                            " falta ou não há permissão).")
                 .arg(caminho));
    QSqlDatabase::removeDatabase(QStringLiteral("nao-abre"));
}

// Two steps in one Banco::escrever: the first insert works, the second repeats the group in
// capitals and breaks the rule of unique names. Returning false has to undo the first one too.
void tst_core::escritaDesfeitaQuandoUmPassoFalha()
{
    ConectarBanco();
    QString erro;
    const bool ok = Banco::escrever(
        [](QSqlDatabase &db, QString &motivo) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Amigos')"));
            if (q.exec(QStringLiteral("INSERT INTO grupo (nome) VALUES ('AMIGOS')")))
                return true;
            // The reason is put in `motivo` by the step that failed and reaches the caller in
            // `erro`.
            motivo = Banco::descricao(q.lastError());
            return false;
        },
        &erro);
    QVERIFY(!ok);
    QCOMPARE(erro, QStringLiteral("já existe um registro com este valor."));
    QCOMPARE(nomes(QStringLiteral("select count(*) from grupo")), QStringList({"0"}));
}

void tst_core::escritaConcorrenteEspera_data()
{
    QTest::addColumn<QString>("outroComeca"); // how the other program's transaction starts
    QTest::addColumn<QString>("outroFaz");
    QTest::newRow("outro escrevendo") << "BEGIN IMMEDIATE" << "INSERT INTO grupo (nome) VALUES ('Deles')";
    // Someone who only reads can also hold a save back: with a rollback journal, a commit has to
    // wait until the readers have let go.
    QTest::newRow("outro lendo") << "BEGIN" << "SELECT count(*) FROM grupo";
}

void tst_core::escritaConcorrenteEspera()
{
    SOMENTE_NO_ARQUIVO("a file's lock between a reader and a writer; a server locks rows");
    QFETCH(QString, outroComeca);
    QFETCH(QString, outroFaz);
    ConectarBanco();
    // Another program holds its transaction for a moment: our save, which reads before it writes, waits
    // for it instead of failing. The other program only reports; the checks run here.
    QSemaphore travado;
    QString falhaDoOutro;
    // The other program is played by a thread that opens, uses and removes its own connection, as
    // Qt allows a connection to be used only in the thread that made it.
    std::thread outroPrograma([&] {
        {
            falhaDoOutro = Banco::abrir(QStringLiteral("outro-programa"), Banco::caminhoLocal(),
                                        Configuracoes::SenhaPadrao, false);
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("outro-programa"));
            for (const QString &sql : {outroComeca, outroFaz}) {
                QSqlQuery q(db);
                // Keeps the first failure and skips the statements after it, but still goes on to
                // the release below, so the main thread does not sit out its whole wait.
                if (falhaDoOutro.isEmpty() && !q.exec(sql))
                    falhaDoOutro = sql + QStringLiteral(": ") + q.lastError().text();
            }
            travado.release();
            // The transaction stays open for 300 ms after the signal, so the save below meets the
            // lock, yet well within the usual wait of 5 seconds.
            QThread::msleep(300);
            QSqlQuery fim(db);
            if (!fim.exec(QStringLiteral("COMMIT")) && falhaDoOutro.isEmpty())
                falhaDoOutro = fim.lastError().text();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outro-programa"));
    });
    const bool comecou = travado.tryAcquire(1, 10000);
    QString erro;
    // The save reads before it writes. A transaction that began as a reader and asked for the
    // write lock later could be refused without any wait, since two of them would wait for each
    // other; the lock has to be asked for at the start.
    const bool ok = comecou && Banco::escrever(
        [](QSqlDatabase &db, QString &) {
            QSqlQuery leitura(db);
            if (!leitura.exec(QStringLiteral("SELECT count(*) FROM grupo")) || !leitura.next())
                return false;
            return QSqlQuery(db).exec(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Nossos')"));
        },
        &erro);
    // Joined before any check: a QVERIFY that fails leaves the function, and destroying a thread
    // still to be joined would end the program.
    outroPrograma.join();
    QVERIFY2(falhaDoOutro.isEmpty(), qPrintable(falhaDoOutro));
    QVERIFY(comecou);
    QVERIFY2(ok, qPrintable(erro));
    // The other program's group is there only in the row where it writes; as it commits first,
    // both names must be found.
    const QStringList esperados = outroFaz.startsWith(QLatin1String("INSERT")) ? QStringList({"Deles", "Nossos"})
                                                                                  : QStringList({"Nossos"});
    QCOMPARE(nomes(QStringLiteral("select nome from grupo order by nome")), esperados);
}

void tst_core::variosProgramasGravando_data()
{
    QTest::addColumn<int>("programas");
    QTest::newRow("2 programas") << 2;
    QTest::newRow("4 programas") << 4;
}

// Starts several programs that save to the same file at once, gathers the line each one printed
// for every save, and compares them all with the rows found at the end.
void tst_core::variosProgramasGravando()
{
    SOMENTE_NO_ARQUIVO("programs saving to one file; their run on a server has its own program");
    QFETCH(int, programas);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("compartilhado.mdb"));
    criarBancoComContato(caminho, QStringLiteral("Primeiro"));
    const int gravacoes = carga(1000, 100);
    std::vector<std::unique_ptr<Gravador>> gravadores;
    // All are started before the first is waited for, so their saves overlap. The number is handed
    // to each so that what they save can be told apart.
    for (int i = 0; i < programas; ++i)
        gravadores.push_back(std::make_unique<Gravador>(caminho, gravacoes, QString::number(i), pasta.path()));
    QStringList linhas = {QStringLiteral("contato Primeiro")};
    for (auto &gravador : gravadores) {
        QVERIFY(gravador->terminar());
        // As many lines as saves asked for: none was given up because another program had the
        // file.
        QCOMPARE(gravador->linhas().size(), gravacoes);
        linhas += gravador->linhas();
    }
    conferirGravacoes(caminho, linhas, false);
}

// Kills a saving program again and again on the same file and opens the file after each time. The
// lines pile up over the rounds, so a save lost in an early crash or by a later repair is noticed.
void tst_core::programaMortoNoMeioDasGravacoes()
{
    SOMENTE_NO_ARQUIVO("a file's hot journal");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("compartilhado.mdb"));
    criarBancoComContato(caminho, QStringLiteral("Primeiro"));
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    // A fixed seed gives the same series of numbers in each run; only the timing of the processes
    // varies.
    QRandomGenerator sorteio(20261231);
    QStringList linhas = {QStringLiteral("contato Primeiro")};
    for (int vez = 0; vez < carga(20, 5); ++vez) {
        Gravador gravador(caminho, 200, QString::number(vez), pasta.path());
        // Killed at a random moment: after some acknowledged saves, somewhere inside the next one.
        const int antes = int(sorteio.bounded(1, 150));
        for (int i = 0; i < antes; ++i)
            QVERIFY(gravador.esperarLinha());
        // Up to 3 ms more, so that the kill falls at different points of a save: before the
        // journal, between pages, or around the commit.
        QThread::usleep(sorteio.bounded(3000));
        gravador.matar();
        linhas += gravador.linhas();

        // The program opens the file after the crash: the hot journal is rolled back.
        ConectarBanco();
        QVERIFY(Conexao().isOpen());
        QVERIFY(plataforma.mensagens.isEmpty());
        // Closed again before the plain tool checks the file and before the next program starts.
        Banco::fechar();
        conferirGravacoes(caminho, linhas, true);
    }
}

void tst_core::mudancasDeOutraConexao()
{
    PlataformaFalsa plataforma;
    ConectarBanco();
    Banco::Marca marca;
    // A new mark has nothing to compare with, so its first look counts as a change and the second
    // does not. Each look also moves the mark on.
    QVERIFY(Banco::mudouDesde(marca));
    QVERIFY(!Banco::mudouDesde(marca));
    // A save of this connection is no news to it.
    gravarContato(QStringLiteral("Nosso"));
    QVERIFY(!Banco::mudouDesde(marca));
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Deles')"));
    QVERIFY(outroGravou(marca));
    QVERIFY(!Banco::mudouDesde(marca));
    // A connection opened anew has nothing to compare with the old one's looks.
    Banco::fechar();
    ConectarBanco();
    QVERIFY(Banco::mudouDesde(marca));
    QVERIFY(!Banco::mudouDesde(marca));
    Banco::fechar();
    // With the connection closed there is nothing to look at: the row just added is not reported,
    // and no connection is opened to find out.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Outro')"));
    QVERIFY(!Banco::mudouDesde(marca));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::mudancasComArquivoTravado()
{
    SOMENTE_NO_ARQUIVO("a file's lock");
    PlataformaFalsa plataforma;
    ConectarBanco();
    Banco::Marca marca;
    // Only sets the mark, so that the row inserted next is the one change to be found.
    Banco::mudouDesde(marca);
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Deles')"));
    // Starts as true, so the false checked below must have come from the call.
    bool mudou = true;
    // Runs the given function while another connection has the file locked and tells how many
    // milliseconds it took.
    const qint64 ms = Ambiente::medirComArquivoTravado([&] { mudou = Banco::mudouDesde(marca); });
    QVERIFY(!mudou);
    QVERIFY2(ms < Ambiente::EsperaTravado / 2, qPrintable(QString::number(ms)));
    // The save is told once the file is free again, and the lock wait is back.
    QVERIFY(Banco::mudouDesde(marca));
    QVERIFY(plataforma.mensagens.isEmpty());
    plataforma.mensagens.clear();
    // The same lock met by an action of the person: while a Banco::Acao lives, a read waits the
    // full time. The quick look before must not have left the wait switched off.
    const qint64 espera = Ambiente::medirComArquivoTravado([] {
        const Banco::Acao acao;
        Leitura consulta(Conexao(), QStringLiteral("select nome from agenda"));
        consulta.proxima();
    });
    QVERIFY2(espera >= Ambiente::EsperaTravado, qPrintable(QString::number(espera)));
}

// The same list and the same lock, met in two ways: a refresh in the background gives up at once
// and keeps the rows, while a load asked for by the person waits, tells of the failure and ends
// empty.
void tst_core::atualizacaoComArquivoTravado()
{
    SOMENTE_NO_ARQUIVO("a file's lock");
    PlataformaFalsa plataforma;
    inserirContatos({QStringLiteral("Ana"), QStringLiteral("Bia")});
    ListaTabela lista;
    lista.definirColunas({{"Nome", 100, 0}});
    // The key comes with novaLinha and the cells follow in the order of the columns.
    const LerLinha lerLinha = [](const Leitura &consulta, LinhasLista &linhas) {
        linhas.novaLinha(consulta.inteiro(0));
        linhas.celula(consulta.texto(1));
    };
    const auto consulta = [] { return std::make_unique<Leitura>(Conexao(), QStringLiteral("select \"código\", nome from agenda")); };
    lista.carregar(consulta(), lerLinha);
    QCOMPARE(lista.contagem(), 2);

    // A refresh meets another user's lock: it waits for nothing, tells no one, and the rows stay.
    bool recarregou = true;
    bool travou = false;
    const qint64 ms = Ambiente::medirComArquivoTravado([&] {
        // While this object lives, a read that meets a lock neither waits nor shows a message. It
        // must be asked whether it met one before it goes out of scope.
        const Banco::Atualizacao atualizacao;
        recarregou = lista.recarregar(consulta(), lerLinha);
        travou = atualizacao.travou();
    });
    QVERIFY(!recarregou);
    QVERIFY(travou);
    QVERIFY2(ms < Ambiente::EsperaTravado / 2, qPrintable(QString::number(ms)));
    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(lista.contagem(), 2);
    QCOMPARE(lista.texto(1, 0), QStringLiteral("Bia"));

    // The person's own load under the same lock waits and tells, once.
    const qint64 espera = Ambiente::medirComArquivoTravado([&] {
        const Banco::Acao acao;
        lista.carregar(consulta(), lerLinha);
    });
    QVERIFY2(espera >= Ambiente::EsperaTravado, qPrintable(QString::number(espera)));
    QCOMPARE(plataforma.mensagens.size(), 1);
    // The load takes the old rows away and could read no new ones; keeping the old would pass them
    // off as the answer to this load.
    QCOMPARE(lista.contagem(), 0);
}

void tst_core::recarregarMantemOLugar_data()
{
    QTest::addColumn<QString>("mudanca");
    QTest::addColumn<int>("escolhidaDepois"); // the row the selection should be on
    QTest::addColumn<int>("topoDepois");      // the first row in view
    // Rows 0 to 299 are "Nome 000" on; row 120 is at the top, row 125 is selected.
    QTest::newRow("um contato antes") << "INSERT INTO agenda (nome) VALUES ('Aaa')" << 126 << 121;
    // The selected row is gone, so the selection stays at its place: row 125, which now shows
    // "Nome 126".
    QTest::newRow("o escolhido removido") << "DELETE FROM agenda WHERE nome = 'Nome 125'" << 125 << 120;
    // "Nome 125" moves up to row 124 and takes the selection with it, while the row now at 120,
    // "Nome 121", becomes the first in view.
    QTest::newRow("o do topo removido") << "DELETE FROM agenda WHERE nome = 'Nome 120'" << 124 << 120;
    QTest::newRow("nada mudou") << "" << 125 << 120;
}

void tst_core::recarregarMantemOLugar()
{
    QFETCH(QString, mudanca);
    QFETCH(int, escolhidaDepois);
    QFETCH(int, topoDepois);
    PlataformaFalsa plataforma;
    ConectarBanco();
    QStringList marcadores;
    QVariantList nomesDaLista;
    for (int i = 0; i < 300; ++i) {
        marcadores << QStringLiteral("(?)");
        nomesDaLista << QStringLiteral("Nome %1").arg(i, 3, 10, QLatin1Char('0'));
    }
    // A single statement with 300 placeholders, each with its own bound name, instead of 300
    // transactions.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ") + marcadores.join(u','), nomesDaLista);
    ListaTabela lista;
    // 100 and 600 wide in a window of 300, so there is something to scroll sideways.
    lista.definirColunas({{"Nome", 100, 0}, {"Outra", 600, 0}});
    lista.resize(300, 200);
    lista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lista));
    const LerLinha lerLinha = [](const Leitura &consulta, LinhasLista &linhas) {
        linhas.novaLinha(consulta.inteiro(0));
        linhas.celula(consulta.texto(1));
    };
    const auto consulta = [] {
        return std::make_unique<Leitura>(Conexao(), QStringLiteral("select \"código\", nome from agenda order by nome"));
    };
    lista.carregar(consulta(), lerLinha);
    lista.concluir();
    lista.selecionar(125);
    lista.scrollTo(lista.model()->index(120, 0), QAbstractItemView::PositionAtTop);
    lista.horizontalScrollBar()->setValue(50);
    // Makes sure that the starting point was reached, since a list that had not scrolled would
    // keep its place trivially.
    QCOMPARE(lista.indexAt(QPoint(0, 0)).row(), 120);

    if (!mudanca.isEmpty())
        Ambiente::executar(mudanca);
    QVERIFY(lista.recarregar(consulta(), lerLinha));
    // One more after the insert, the same 300 when nothing changed, and 299 after either removal.
    QCOMPARE(lista.contagem(), mudanca.startsWith(QLatin1String("INSERT")) ? 301 : mudanca.isEmpty() ? 300 : 299);
    QCOMPARE(lista.selecionada(), escolhidaDepois);
    QCOMPARE(lista.indexAt(QPoint(0, 0)).row(), topoDepois);
    QCOMPARE(lista.horizontalScrollBar()->value(), 50);
    QVERIFY(plataforma.mensagens.isEmpty());
}

// Appointments without a date come where the engine orders NULL, first on a file and last on a server,
// in the count by keys as in the rows read whole.
void tst_core::compromissosSemDataLidosPorChave()
{
    PlataformaFalsa plataforma;
    ConectarBanco();
    // Every fifth row, 240 of the 1200, has no date. The others share 20 days, so the code has to
    // decide within a day.
    Ambiente::executar(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)"
                                      " INSERT INTO compromisso (Data, Titulo) SELECT CASE WHEN i % 5 = 0 THEN NULL"
                                      " ELSE '2026/12/' || (10 + i % 20) END, 'Compromisso' FROM n"));
    const int limite = ListaTabela::limiteInteira();
    // The limit is one for all lists of the program; the guard puts it back even when a check
    // fails.
    const auto restaurar = qScopeGuard([limite] { ListaTabela::definirLimiteInteira(limite); });
    // Beyond 512 rows the list keeps keys and reads the rows again when they are asked for, so
    // 1200 rows take both ways.
    ListaTabela::definirLimiteInteira(512);
    ListaTabela lista;
    lista.definirColunas({{"Código", 60, 0}});
    // Table, condition, bound values and the columns of the order. The last of these is unique, so
    // each row has exactly one place.
    const ConsultaLista consulta{QStringLiteral("compromisso"), {}, {}, {QStringLiteral("data"), QStringLiteral("codigo")}};
    // Called with the first reading to find the columns by name once; the function it returns then
    // runs for each row.
    lista.carregar(consulta, [](const Leitura &primeira) {
        return [codigo = primeira.coluna(u"codigo")](const Leitura &c, LinhasLista &linhas) {
            linhas.novaLinha(c.inteiro(codigo));
            linhas.celula(c.texto(codigo));
        };
    });
    lista.concluir();
    // The expected order comes from the database itself, so the test holds wherever the engine
    // puts the rows without a date.
    const QStringList esperada = Ambiente::lerColuna(QStringLiteral("select codigo from compromisso order by data, codigo"));
    QCOMPARE(lista.contagem(), 1200);
    // From the last row to the first, so the blocks are asked for in the opposite order of the
    // count.
    for (int i = lista.contagem() - 1; i >= 0; --i)
        QCOMPARE(lista.texto(i, 0), esperada[i]);
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::listaLongaLidaPorChave_data()
{
    QTest::addColumn<QString>("semChave"); // empties the order key of some rows, as another tool may
    QTest::newRow("todos com chave") << QString();
    // One row in seven loses its key, so a place in the list cannot be found by comparing keys
    // alone: comparing with NULL is neither true nor false in SQL.
    QTest::newRow("alguns sem chave") << QStringLiteral("UPDATE agenda SET ordem_nome = NULL WHERE \"código\" % 7 = 3");
}

void tst_core::listaLongaLidaPorChave()
{
    QFETCH(QString, semChave);
    PlataformaFalsa plataforma;
    ConectarBanco();
    // Namesakes four by four, so that the key's second column decides too; one row the search leaves.
    QStringList marcadores;
    QVariantList nomes;
    for (int i = 0; i < 1500; ++i) {
        // 1500 rows over 375 names give four of each, and the code has to order them.
        marcadores << QStringLiteral("(?)");
        nomes << QStringLiteral("Nome %1").arg(i % 375, 3, 10, QLatin1Char('0'));
    }
    marcadores << QStringLiteral("(?)");
    nomes << QStringLiteral("Outro");
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ") + marcadores.join(u','), nomes);
    // Fills the order keys that the plain insert left empty; only then does the data row take some
    // of them away again.
    ConectarBanco();
    if (!semChave.isEmpty())
        Ambiente::executar(semChave);

    const int limite = ListaTabela::limiteInteira();
    const auto restaurar = qScopeGuard([limite] { ListaTabela::definirLimiteInteira(limite); });
    ListaTabela::definirLimiteInteira(512);
    ListaTabela lista;
    lista.definirColunas({{"Código", 60, 0}, {"Nome", 100, 0}});
    lista.resize(300, 200);
    lista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lista));
    // With a condition and a bound value this time, which have to hold in the count as well as in
    // each later reading by key.
    const ConsultaLista consulta{QStringLiteral("agenda"), QStringLiteral("nome like ?"), {QStringLiteral("Nome%")},
                                 {QStringLiteral("ordem_nome"), QStringLiteral("\"código\"")}};
    const Leitor leitor = [](const Leitura &primeira) {
        return [codigo = primeira.coluna(u"código"), nome = primeira.coluna(u"nome")](const Leitura &c, LinhasLista &linhas) {
            linhas.novaLinha(c.inteiro(codigo));
            linhas.celula(c.texto(codigo));
            linhas.celula(c.texto(nome));
        };
    };
    const auto esperada = [] {
        return Ambiente::lerColuna(QStringLiteral("select \"código\" from agenda where nome like ? order by ordem_nome, \"código\""),
                                   {QStringLiteral("Nome%")});
    };

    lista.carregar(consulta, leitor);
    // The load gives control back after the first part and goes on by itself; concluir() makes it
    // finish now.
    QVERIFY(lista.carregando());
    lista.concluir();
    const QStringList antes = esperada();
    QCOMPARE(lista.contagem(), 1500);
    // Back to front: the rows past the first 512 are read again by key, block by block.
    for (int i = lista.contagem() - 1; i >= 0; --i) {
        QCOMPARE(lista.texto(i, 0), antes[i]);
        // The key kept for a row and the row read again by that key have to be the same contact.
        QCOMPARE(QString::number(lista.chave(i)), antes[i]);
    }
    QCOMPARE(lista.texto(1499, 1), Ambiente::lerColuna(QStringLiteral("select nome from agenda where \"código\" = ?"),
                                                       {antes[1499].toLongLong()}).value(0));

    // Ctrl+End paints the last rows.
    lista.setFocus();
    // Qt moves to the last row and selects it, without the rows in between having been read.
    QTest::keyClick(&lista, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(lista.selecionada(), 1499);
    // Painting asks the model for the visible rows, which at this end are not among the 512 read
    // whole.
    lista.grab();
    QCOMPARE(lista.model()->index(1499, 0).data().toString(), antes[1499]);

    // A reload finds the selected row by its key, far beyond the rows read whole.
    lista.selecionar(1000);
    const qint64 escolhida = lista.chave(1000);
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Nome')"));
    // The new name "Nome" also fits `Nome%`, as the percent sign may stand for nothing, and has no
    // order key yet. Where it lands depends on the engine, so the expected row is looked up and
    // not written as a number.
    QVERIFY(lista.recarregar(consulta, leitor));
    lista.concluir();
    const QStringList depois = esperada();
    QCOMPARE(lista.contagem(), 1501);
    QCOMPARE(lista.selecionada(), depois.indexOf(QString::number(escolhida)));
    QCOMPARE(lista.chave(lista.selecionada()), escolhida);

    // A save met by the count lets it go, and the count goes on after the last row it reached.
    lista.carregar(consulta, leitor);
    // The name sorts near the end, past the 512 rows already read, so the count has not yet gone
    // by its place. Had the count kept its read open, this save could not have been committed.
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Nome 370 b')"), {}, nullptr));
    QVERIFY(lista.carregando());
    lista.concluir();
    const QStringList gravada = esperada();
    // The 1501 rows of before and the one saved in the middle of the count, each once and in its
    // place, as the loop below checks.
    QCOMPARE(lista.contagem(), 1502);
    for (int i = 0; i < lista.contagem(); ++i)
        QCOMPARE(QString::number(lista.chave(i)), gravada[i]);
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::likeSemCaso_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QStringList>("achados");
    QTest::newRow("ana") << "%ana%" << QStringList{"Ana", "JULIANA", "Mariana"};
    QTest::newRow("acentos em maiúsculas") << "%ÁLVARO%" << QStringList{"álvaro Souza"};
    QTest::newRow("março") << "%MARÇO%" << QStringList{"Feira de março"};
    QTest::newRow("apóstrofo") << "%d'ávila%" << QStringList{"Pedro D'ÁVILA"};
    // The underscore stands for exactly one character, and without a percent sign the pattern
    // covers the whole name: the longer names ending in "na" do not fit.
    QTest::newRow("sublinhado é um caractere") << "_na" << QStringList{"Ana"};
    QTest::newRow("sublinhado e acento") << "%jo_o%" << QStringList{"JOÃO"};
    QTest::newRow("prefixo") << "mar%" << QStringList{"Mariana"};
    QTest::newRow("sufixo") << "%ANA" << QStringList{"Ana", "JULIANA", "Mariana"};
    QTest::newRow("exato") << "joão" << QStringList{"JOÃO"};
    // The pieces must come in this order: "JULIANA" has "JU" and, after it, "NA".
    QTest::newRow("trechos em ordem") << "%ju%na%" << QStringList{"JULIANA"};
    QTest::newRow("nenhum") << "%xyz%" << QStringList{};
    // All the names in the order of the program's key: the lower-case "álvaro" comes first, where
    // plain byte order would put it last.
    QTest::newRow("tudo") << "%" << QStringList{"álvaro Souza", "Ana", "Feira de março", "JOÃO", "JULIANA", "Mariana", "Pedro D'ÁVILA"};
}

// The same seven names for each pattern, compared in list order, so a name found too many or too
// few shows at once.
void tst_core::likeSemCaso()
{
    QFETCH(QString, padrao);
    QFETCH(QStringList, achados);
    ConectarBanco();
    inserirContatos({"Mariana", "JULIANA", "Ana", "álvaro Souza", "JOÃO", "Pedro D'ÁVILA", "Feira de março"});
    QCOMPARE(nomes(QStringLiteral("select nome from agenda where nome like ? order by ordem_nome"), {padrao}), achados);
}

void tst_core::likeAtalhos_data()
{
    // The shortcuts of like(): eight ASCII bytes folded at once, a row without the pattern's rarest
    // ASCII letter (in either case) ruled out unread. Only "ſ" and the Kelvin sign fold into ASCII
    // letters, "s" and "k".
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QStringList>("achados");
    QTest::newRow("ascii longo") << "%xavier de%" << QStringList{"SILVA XAVIER DE ABREU"};
    QTest::newRow("letra rara em maiúscula") << "%VIER%" << QStringList{"SILVA XAVIER DE ABREU"};
    QTest::newRow("letra rara ausente") << "%quit%" << QStringList{};
    // "@" and "[" are the neighbours of A and Z in ASCII. They match themselves here.
    QTest::newRow("só de A a Z dobram") << "%xyz@[abc%" << QStringList{"XYZ@[ABC"};
    // "`" and "{" differ from "@" and "[" by the same single bit as "a" from "A". A fold that
    // reached one character too far would take them for equal.
    QTest::newRow("vizinhos de A e Z não") << "%xyz`{abc%" << QStringList{};
    // The long s takes two bytes in UTF-8 where "s" takes one, so the match cannot be made by
    // comparing bytes at equal distances.
    QTest::newRow("s longo") << "%oscar%" << QStringList{"Oſcar"};
    QTest::newRow("s longo com s a letra mais rara") << "%os%" << QStringList{"Oſcar"};
    QTest::newRow("kelvin") << "%kátia%" << QStringList{QString(QChar(0x212A)) + QStringLiteral("átia")};
    QTest::newRow("sublinhado em ascii") << "%x_z@%" << QStringList{"XYZ@[ABC"};
    QTest::newRow("sublinhado e s longo") << "o_car" << QStringList{"Oſcar"};
    // A letter that the stored names lack rules the rows out, underscore in the pattern or not.
    QTest::newRow("sublinhado sem a letra rara") << "%q_a%" << QStringList{};
}

void tst_core::likeAtalhos()
{
    QFETCH(QString, padrao);
    QFETCH(QStringList, achados);
    ConectarBanco();
    inserirContatos({"SILVA XAVIER DE ABREU", "XYZ@[ABC", "Oſcar", QString(QChar(0x212A)) + QStringLiteral("átia"), "Ana"});
    QCOMPARE(nomes(QStringLiteral("select nome from agenda where nome like ? order by ordem_nome"), {padrao}), achados);
}

// `texto LIKE padrao [ESCAPE escape]` on `db`: 1, 0, or -1 when it gave no number.
int likeEm(sqlite3 *db, const QString &padrao, const QString &texto, const QString &escape)
{
    // The text is the first parameter and the pattern the second, as in the SQL; the data rows
    // give the pattern first.
    const QByteArray sql = escape.isEmpty() ? "SELECT ?1 LIKE ?2" : "SELECT ?1 LIKE ?2 ESCAPE ?3";
    sqlite3_stmt *consulta = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), -1, &consulta, nullptr) != SQLITE_OK)
        return -1;
    const QByteArray valores[] = {texto.toUtf8(), padrao.toUtf8(), escape.toUtf8()};
    // With SQLITE_TRANSIENT the library makes its own copy of each value. The third is bound only
    // when the statement has a place for it.
    for (int i = 0; i < (escape.isEmpty() ? 2 : 3); ++i)
        sqlite3_bind_text(consulta, i + 1, valores[i].constData(), int(valores[i].size()), SQLITE_TRANSIENT);
    // Only a whole number counts as an answer: NULL or an error becomes -1 and cannot be mistaken
    // for "does not match".
    const int resultado = sqlite3_step(consulta) == SQLITE_ROW && sqlite3_column_type(consulta, 0) == SQLITE_INTEGER
                              ? sqlite3_column_int(consulta, 0)
                              : -1;
    sqlite3_finalize(consulta);
    return resultado;
}

// The rows give no expected result: likeComoODoSqlite asks SQLite's own LIKE. They gather the
// places where a search by pieces goes wrong: an escape with nothing after it, wildcards used as
// the escape, and pieces that overlap.
void tst_core::likeComoODoSqlite_data()
{
    QTest::addColumn<QString>("padrao");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("escape");
    QTest::newRow("escape no fim") << "ab\\" << "ab\\" << "\\";
    QTest::newRow("só o escape") << "\\" << "\\" << "\\";
    QTest::newRow("escape no fim depois de %") << "%\\" << "x\\" << "\\";
    QTest::newRow("escape no fim depois de um trecho") << "%a\\" << "a" << "\\";
    QTest::newRow("escape escapado no fim") << "a\\\\" << "a\\" << "\\";
    QTest::newRow("escape escapado e outro solto") << "a\\\\\\" << "a\\" << "\\";
    // The first percent sign escapes the second, so the pattern is the plain text "10%".
    QTest::newRow("% como escape") << "10%%" << "10%" << "%";
    QTest::newRow("% como escape no fim") << "10%" << "10" << "%";
    QTest::newRow("_ como escape") << "a__" << "a_" << "_";
    QTest::newRow("escape antes de _") << "a!_" << "ab" << "!";
    QTest::newRow("escape antes de letra") << "!a!b" << "AB" << "!";
    // The search for "aab" fails at the third letter of "aaab" and has to start again at the
    // second, not after the part already compared.
    QTest::newRow("trecho que começa dentro de outro") << "%aab%" << "aaab" << "";
    QTest::newRow("trecho repetido") << "%abab%" << "ababab" << "";
    // Two pieces of two letters need four: the second may not use a letter of the first. The next
    // row has exactly enough.
    QTest::newRow("dois trechos em aaa") << "%aa%aa%" << "aaa" << "";
    QTest::newRow("dois trechos em aaaa") << "%aa%aa%" << "aaaa" << "";
    QTest::newRow("começo e fim sobrepostos") << "aa%aa" << "aaa" << "";
    QTest::newRow("começo e fim lado a lado") << "aa%aa" << "aaaa" << "";
    QTest::newRow("fim depois de um começo parcial") << "%aab" << "aaab" << "";
    // One letter cannot be both the beginning and the end, so the length has to be checked besides
    // the two ends.
    QTest::newRow("uma letra nas duas pontas") << "a%a" << "a" << "";
    QTest::newRow("trechos que dividem uma letra") << "%ab%ba%" << "aba" << "";
    QTest::newRow("trechos sem dividir") << "%ab%ba%" << "abba" << "";
    QTest::newRow("sublinhado e trecho sobreposto") << "%_aab%" << "aaaab" << "";
    QTest::newRow("sublinhado nas pontas") << "_%_" << "a" << "";
    QTest::newRow("sublinhado depois de um começo parcial") << "%ab_" << "aabab" << "";
    // The same traps with letters of two bytes, where going on by bytes instead of characters
    // could land inside a letter.
    QTest::newRow("acentos sobrepostos") << "%ããb%" << "ãããb" << "";
    QTest::newRow("acentos repetidos") << "%ÉÉ%ÉÉ%" << "ééé" << "";
    QTest::newRow("acentos repetidos que cabem") << "%ÉÉ%ÉÉ%" << "éééé" << "";
    QTest::newRow("caixa dos acentos") << "%AÇÃO%" << "ação" << "";
    QTest::newRow("escape e acentos") << "%!%ÇÃ%" << "100%çã" << "!";
    QTest::newRow("escape no fim e acentos") << "ÇÃ!" << "çã!" << "!";
}

void tst_core::likeComoODoSqlite()
{
    SOMENTE_NO_ARQUIVO("SQLite's own LIKE on a connection of its own");
    QFETCH(QString, padrao);
    QFETCH(QString, texto);
    QFETCH(QString, escape);
    // A connection with our like() beside one with SQLite's own, which folds only A to Z: ours may
    // differ only in the case of other letters, so the built-in one reads both texts case-folded.
    sqlite3 *nosso = nullptr;
    sqlite3 *embutido = nullptr;
    QCOMPARE(sqlite3_open(":memory:", &nosso), SQLITE_OK);
    QCOMPARE(sqlite3_open(":memory:", &embutido), SQLITE_OK);
    // Both connections are closed even when a check leaves the function early.
    auto fechar = qScopeGuard([&] {
        sqlite3_close(nosso);
        sqlite3_close(embutido);
    });
    QCOMPARE(Banco::registrarLike(nosso), SQLITE_OK);
    const int esperado = likeEm(embutido, padrao.toCaseFolded(), texto.toCaseFolded(), escape);
    // If the built-in LIKE gave no answer, two failures of -1 would compare as equal below.
    QVERIFY(esperado >= 0);
    QCOMPARE(likeEm(nosso, padrao, texto, escape), esperado);
}

void tst_core::surrogataSolta_data()
{
    // Half of a surrogate pair by itself, which has no form in UTF-8. `baixa` is the other half,
    // and `troca` is U+FFFD, the character put in place of either.
    const QString alta(QChar(0xD800));
    const QString baixa(QChar(0xDC00));
    const QString troca(QChar::ReplacementCharacter);
    const QString sorriso = QStringLiteral("\U0001F600");
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("guardado");
    QTest::newRow("alta antes de letras") << alta + QStringLiteral("abc") << troca + QStringLiteral("abc");
    QTest::newRow("alta antes de acento") << QStringLiteral("Jo") + alta + QStringLiteral("ão") << QStringLiteral("Jo") + troca + QStringLiteral("ão");
    QTest::newRow("alta antes de um par") << alta + sorriso << troca + sorriso;
    // Each lone half becomes one replacement character; the two are not taken together for a pair.
    QTest::newRow("duas altas") << alta + alta + QStringLiteral("x") << troca + troca + QStringLiteral("x");
    QTest::newRow("alta no fim") << QStringLiteral("abc") + alta << QStringLiteral("abc") + troca;
    QTest::newRow("baixa solta") << QStringLiteral("a") + baixa + QStringLiteral("b") << QStringLiteral("a") + troca + QStringLiteral("b");
    // A proper pair is one character and must come through unchanged.
    QTest::newRow("par inteiro") << QStringLiteral("a") + sorriso + QStringLiteral("b") << QStringLiteral("a") + sorriso + QStringLiteral("b");
}

void tst_core::surrogataSolta()
{
    QFETCH(QString, digitado);
    QFETCH(QString, guardado);
    PlataformaFalsa plataforma;
    ConectarBanco();
    // A save keeps every character after a lone surrogate.
    QString erro;
    QVERIFY2(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {digitado}, &erro), qPrintable(erro));
    // Compared as a whole: nothing after the half pair may be cut off or swallowed by its
    // replacement.
    QCOMPARE(Ambiente::ler(QStringLiteral("SELECT nome FROM agenda")).toString(), guardado);
    // So does a value bound to a read, such as the search text.
    Leitura leitura(Conexao(), QStringLiteral("SELECT ?"), {digitado});
    QVERIFY(leitura.proxima());
    QCOMPARE(leitura.texto(0).toString(), guardado);
    Leitura busca(Conexao(), QStringLiteral("SELECT count(*) FROM agenda WHERE nome LIKE ?"), {digitado});
    QVERIFY(busca.proxima());
    // The search text and the stored name go through the same replacement, so a person finds what
    // was typed the same way.
    QCOMPARE(busca.inteiro(0), 1);
    QVERIFY(plataforma.mensagens.isEmpty());
}

// With ESCAPE '!' the sequence "!%" is a plain percent sign. "%0!%%" therefore asks for "0%"
// anywhere, which leaves out the name that has a zero but no percent sign.
void tst_core::likeComEscape()
{
    SOMENTE_NO_ARQUIVO("LIKE with an ESCAPE clause, which the program's SQL never names and the server's LIKE does not take");
    ConectarBanco();
    inserirContatos({"100% Ótimo", "100 por cento", "50% ÉPICO"});
    QCOMPARE(nomes(QStringLiteral("select nome from agenda where nome like ? escape '!' order by ordem_nome"), {"%0!%%"}),
             QStringList({"100% Ótimo", "50% ÉPICO"}));
    // Under ESCAPE too, letters match whatever their case and accent case.
    QCOMPARE(nomes(QStringLiteral("select nome from agenda where nome like ? escape '!' order by ordem_nome"), {"%!% óTIMO"}),
             QStringList({"100% Ótimo"}));
    QCOMPARE(nomes(QStringLiteral("select nome from agenda where nome like ? escape '!' order by ordem_nome"), {"%!% épico"}),
             QStringList({"50% ÉPICO"}));
    QCOMPARE(nomes(QStringLiteral("select nome from agenda where nome like ? order by ordem_nome"), {"%0%"}),
             QStringList({"100 por cento", "100% Ótimo", "50% ÉPICO"}));
}

// The keys are written either by the program at the save or by the next opening for rows from
// elsewhere. Both ways must give the same order.
void tst_core::ordemPorNome_data()
{
    QTest::addColumn<bool>("peloPrograma");
    QTest::newRow("gravados pelo programa") << true;
    QTest::newRow("gravados por outra ferramenta") << false;
}

void tst_core::ordemPorNome()
{
    QFETCH(bool, peloPrograma);
    ConectarBanco();
    const QStringList lista = {"Zé", "bruno", "Álvaro", "ana", "Ana", "Érica", "Eduardo"};
    if (peloPrograma) {
        for (const QString &nome : lista)
            QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES (?)"), {nome}, nullptr));
    } else {
        inserirContatos(lista);
    }
    const QStringList esperada = {"Álvaro", "Ana", "ana", "bruno", "Eduardo", "Érica", "Zé"};
    // Letter case and accents only break ties, in one fixed order.
    QCOMPARE(nomes(QStringLiteral("select nome from agenda order by ordem_nome")), esperada);

    // A name changed by another tool loses its key, and the next opening gives it the right one.
    Ambiente::executar(QStringLiteral("UPDATE agenda SET nome = 'Aaron' WHERE nome = 'Zé'"));
    // The change of the name alone emptied the key of that row and of no other, so an outdated key
    // cannot place it wrongly in the meantime.
    QCOMPARE(Ambiente::ler(QStringLiteral("select count(*) from agenda where ordem_nome is null")).toInt(), 1);
    ConectarBanco();
    QCOMPARE(nomes(QStringLiteral("select nome from agenda order by ordem_nome")).first(), QStringLiteral("Aaron"));
}

void tst_core::ordemServidaPorIndice_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("noArquivo"); // what the file's plan names
    QTest::addColumn<QString>("noServidor");
    const QString ordem = QString::fromUtf8(OrdemDaLista);
    // The file's index holds whole rows: no seek into the table for each row.
    QTest::newRow("lista inteira") << QStringLiteral("select * from agenda order by %1").arg(ordem)
                                   << "SCAN agenda USING COVERING INDEX agenda_ordem" << "Index Scan using agenda_ordem";
    // The city is no part of the order, but the index of the file holds it too: the search runs
    // along the index and the rows come out already in order.
    QTest::newRow("busca numa coluna fora da chave")
        << QStringLiteral("select * from agenda where cidade like '%e%' order by %1").arg(ordem)
        << "SCAN agenda USING COVERING INDEX agenda_ordem" << "Index Scan using agenda_ordem";
    // A pair compared with a pair lets the engine seek straight to the starting key, hence SEARCH
    // where the others SCAN. This is how a block in the middle of a long list is read.
    QTest::newRow("janela a partir de uma chave")
        << QStringLiteral("select * from agenda where (%1) >= ('', 0) order by %1 limit 50").arg(ordem)
        << "SEARCH agenda USING COVERING INDEX agenda_ordem" << "Index Scan using agenda_ordem";
    // Both columns are in the server's index, which therefore answers without visiting the table.
    QTest::newRow("só as chaves") << QStringLiteral("select %1 from agenda order by %1").arg(ordem)
                                  << "SCAN agenda USING COVERING INDEX agenda_ordem" << "Index Only Scan using agenda_ordem";
    // On the server the name has to be looked up in the table, so the plan is a plain index scan
    // again; the file's index has it at hand.
    QTest::newRow("só as chaves, busca no nome")
        << QStringLiteral("select %1 from agenda where nome like '%a%' order by %1").arg(ordem)
        << "SCAN agenda USING COVERING INDEX agenda_ordem" << "Index Scan using agenda_ordem";
}

// The lists' statements read their order from an index, never sorting the table.
void tst_core::ordemServidaPorIndice()
{
    QFETCH(QString, sql);
    QFETCH(QString, noArquivo);
    QFETCH(QString, noServidor);
    ConectarBanco();
    inserirContatos({"Zé", "Ana", "Ana"});
    const Plano plano = planoDe(sql);
    // The index must be named and no sort may take place: a plan could use the index for the
    // search and still sort afterwards.
    QVERIFY2(plano.texto.contains(Ambiente::noServidor() ? noServidor : noArquivo) && !plano.ordena,
             qPrintable(plano.texto));
}

void tst_core::grupoUnicoSemCaso()
{
    ConectarBanco();
    // Saves through the program, which fills the key; false means the save was refused.
    auto criar = [](const QString &nome) {
        return Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {nome}, nullptr);
    };
    QVERIFY(criar(QStringLiteral("Família")));
    QVERIFY(!criar(QStringLiteral("FAMÍLIA")));
    QVERIFY(!criar(QStringLiteral("família")));
    // Without the accent it is another group: case is folded, accents count.
    QVERIFY(criar(QStringLiteral("Familia")));
    QCOMPARE(nomes(QStringLiteral("select nome from grupo where chave = ?"), {Banco::chaveGrupo(u"FAMÍLIA")}),
             QStringList({"Família"}));
    // A rename onto another group's name is refused in the same transaction.
    QString erro;
    // "FAMILIA" folds to the key of the existing "Familia", so the unique key refuses the rename.
    QVERIFY(!Banco::gravar(QStringLiteral("UPDATE grupo SET nome = 'FAMILIA' WHERE nome = 'Família'"), {}, &erro));
    QCOMPARE(erro, QStringLiteral("já existe um registro com este valor."));
    QCOMPARE(nomes(QStringLiteral("select nome from grupo order by nome")), QStringList({"Familia", "Família"}));

    // A duplicate that another tool slipped in keeps no key, and blocks no later save, nor loses it.
    Ambiente::executar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('FAMÍLIA')"));
    // The opening looks for empty keys to fill and finds this one taken, so it leaves the row
    // without a key rather than failing.
    ConectarBanco();
    QVERIFY(criar(QStringLiteral("Trabalho")));
    QVERIFY(!criar(QStringLiteral("TRABALHO")));
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bia')"), {}, &erro));
    QCOMPARE(nomes(QStringLiteral("select nome from agenda")), QStringList({"Bia"}));
    // Only the late duplicate is without a key, and the saves made since have not changed that.
    QCOMPARE(nomes(QStringLiteral("select nome from grupo where chave is null")), QStringList({"FAMÍLIA"}));
}

void tst_core::arquivoLegivelPorFerramentas()
{
    SOMENTE_NO_ARQUIVO("a file as stock SQLite tools read it");
    ConectarBanco();
    for (const QString &nome : {u"Zé"_qs, u"bruno"_qs, u"Álvaro"_qs, u"Ana"_qs})
        gravarContato(nome, QStringLiteral("Família "));
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Família')"), {}, nullptr));
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO compromisso (Data, Titulo) VALUES ('2026/12/31', 'Festa')"), {},
                          nullptr));
    // The program lets go of the file before the tool opens it, so only what is on disk counts.
    Banco::fechar();

    Ferramenta f(Banco::caminhoLocal());
    // The check also compares the indexes with the tables, which a stock tool can do only if no
    // index needs a function or collation of the program.
    QCOMPARE(f.ler(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
    QCOMPARE(f.ler(QStringLiteral("select count(*) from agenda")), QStringList({"4"}));
    // Plain byte order: capitals first.
    QCOMPARE(f.ler(QStringLiteral("select nome from agenda order by nome limit 3")),
             QStringList({"Ana", "Zé", "bruno"}));
    // The program's order through the plain index, as any tool sees it.
    QCOMPARE(f.ler(QStringLiteral("select nome from agenda order by ordem_nome")),
             QStringList({"Álvaro", "Ana", "bruno", "Zé"}));
    // The contacts hold the group as "Família " and the group is called "Família": the keys agree
    // in spite of the trailing blank.
    QCOMPARE(f.ler(QStringLiteral("select count(*) from agenda where chave_grupo = (select chave from grupo)")),
             QStringList({"4"}));
    // No statement of the schema may name a collation, or other tools would refuse to sort by that
    // column or to restore a dump.
    for (const QString &sql : f.ler(QStringLiteral("select sql from sqlite_master where sql is not null")))
        QVERIFY2(!sql.contains(QStringLiteral("collate"), Qt::CaseInsensitive), qPrintable(sql));
    // Every statement of the schema prepares on the stock connection, as a dump restores it.
    for (const QString &tabela : {u"agenda"_qs, u"compromisso"_qs, u"grupo"_qs, u"anotacoes"_qs})
        QVERIFY(!f.ler(QStringLiteral("select * from %1 order by 1").arg(tabela)).value(0).startsWith(u"erro"));
}

// The text written with the keys names the collator, its Unicode tables and the format of the
// keys. Newer keys are kept and others rebuilt, which the rows check part by part.
void tst_core::chavesRefeitasComOutroColador_data()
{
    QTest::addColumn<QString>("gravada"); // the collator that wrote the keys
    QTest::addColumn<bool>("refeitas");
    QTest::newRow("colador mais antigo") << "pt_BR 1.0; unicode 1; formato 1" << true;
    QTest::newRow("formato mais antigo") << "pt_BR 999.0; unicode 99; formato 0" << true;
    // A text that cannot be read that way says nothing about the keys, so they are rebuilt.
    QTest::newRow("colador desconhecido") << "colador de outro programa" << true;
    // Another machine with a newer collator shares the file: its keys stay, or the two would rebuild
    // them back and forth at every opening.
    QTest::newRow("colador mais novo") << "pt_BR 999.0; unicode 99; formato 1" << false;
    // The text of this very program with only the number of the Unicode tables raised, so that
    // nothing else decides.
    QTest::newRow("tabelas Unicode mais novas") << Banco::versaoChaves().replace(QRegularExpression("unicode \\d+"), "unicode 99")
                                                << false;
}

void tst_core::chavesRefeitasComOutroColador()
{
    QFETCH(QString, gravada);
    QFETCH(bool, refeitas);
    ConectarBanco();
    gravarContato(QStringLiteral("Zé"));
    gravarContato(QStringLiteral("Ana"));
    auto ordem = [] { return nomes(QStringLiteral("select nome from agenda order by ordem_nome")); };
    // A key that sorts before every other, as no name of ours has.
    const auto estragar = [] {
        // The key is a single zero byte, put in from outside. While it stays, "Zé" comes before
        // "Ana", so the order tells whether the keys were rebuilt.
        Ambiente::executar(QStringLiteral("UPDATE agenda SET ordem_nome = ? WHERE nome = 'Zé'"), {QByteArray(1, '\0')});
    };

    // Keys written by an older collator are all rebuilt, once.
    Ambiente::executar(QStringLiteral("UPDATE chaves SET versao = ?"), {gravada});
    estragar();
    ConectarBanco();
    // Rebuilt, the order is right again. Kept, the spoilt key still puts "Zé" first, which shows
    // that nothing was touched.
    QCOMPARE(ordem(), refeitas ? QStringList({"Ana", "Zé"}) : QStringList({"Zé", "Ana"}));
    // The text of the collator changes together with the keys; if it did not, each opening would
    // rebuild them again.
    QCOMPARE(nomes(QStringLiteral("select versao from chaves")), QStringList({refeitas ? Banco::versaoChaves() : gravada}));
    if (!refeitas)
        return;

    // With the same collator nothing is rebuilt at an opening.
    estragar();
    // The text is now the program's own, so the key spoilt a second time stays spoilt.
    ConectarBanco();
    QCOMPARE(ordem(), QStringList({"Zé", "Ana"}));
}

void tst_core::migracaoDeVersaoAntiga_data()
{
    QTest::addColumn<int>("versao");
    QTest::addColumn<bool>("semIndiceDosGrupos");
    QTest::addColumn<QString>("copiaAntes");
    QTest::addColumn<QString>("copia");
    // A group that another tool added in other letters: the one of the two that keeps no key ("" for none).
    QTest::addColumn<QString>("semChave");
    // `copiaAntes` says what already lies where the copy would go: nothing, an equal file or
    // another one. `copia` is the ending of the name under which the old file must be found
    // afterwards.
    QTest::newRow("arquivo da versão 5") << 5 << false << "" << ".v5" << "";
    QTest::newRow("arquivo da versão 2") << 2 << false << "" << ".v2" << "FAMÍLIA";
    QTest::newRow("arquivo da versão 1") << 1 << false << "" << ".v1" << "";
    // Made by hand or by an early build: the index of the group names is missing, so the first of two
    // names that fold alike takes the key.
    QTest::newRow("sem o índice dos grupos") << 1 << true << "" << ".v1" << "Família";
    // Ours from before the version was set.
    QTest::newRow("versão 0") << 0 << false << "" << ".v0" << "";
    // An upgrade cut short after its copy: the copy serves again.
    QTest::newRow("cópia de uma atualização interrompida") << 1 << false << "igual" << ".v1" << "";
    // The name is taken by a file with other contents, which must not be overwritten, so the copy
    // gets a number.
    QTest::newRow("cópia de outro arquivo") << 1 << false << "outra" << ".v1-2" << "";
    QTest::newRow("cópia de uma atualização interrompida, versão 2") << 2 << false << "igual" << ".v2" << "FAMÍLIA";
    QTest::newRow("cópia de outro arquivo, versão 2") << 2 << false << "outra" << ".v2-2" << "FAMÍLIA";
}

// Makes a file of the current version, turns it back into an older one, upgrades it by opening it,
// and then compares contacts, keys, groups, appointments and schema with what was there and with a
// new file.
void tst_core::migracaoDeVersaoAntiga()
{
    SOMENTE_NO_ARQUIVO("a file of an older schema; a server's schema began at this version");
    QFETCH(int, versao);
    QFETCH(bool, semIndiceDosGrupos);
    QFETCH(QString, copiaAntes);
    QFETCH(QString, copia);
    QFETCH(QString, semChave);
    PlataformaFalsa plataforma;
    ConectarBanco();
    gravarContato(QStringLiteral("Zé"), QStringLiteral("Família "));
    gravarContato(QStringLiteral("Álvaro"), QStringLiteral("FAMÍLIA "));
    for (const QString &grupo : {u"Trabalho"_qs, u"Amigos"_qs, u"Família"_qs, u"Vizinhos"_qs})
        QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"), {grupo}, nullptr));
    // Leaves a gap at number 2, so an upgrade that numbered the groups anew would be noticed.
    QVERIFY(Banco::gravar(QStringLiteral("DELETE FROM grupo WHERE nome = 'Amigos'"), {}, nullptr));
    for (const QString &titulo : {u"Reunião"_qs, u"Dentista"_qs})
        QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO compromisso (Data, Titulo) VALUES ('2026/03/01', ?)"), {titulo},
                              nullptr));
    const QString contatos = QStringLiteral("select * from agenda order by \"código\"");
    const QList<QStringList> contatosAntes = linhasDe(contatos);
    Banco::fechar();
    // Both connections, the program's and the one of Ambiente, have to be closed before tools
    // rewrite the schema.
    Ambiente::fecharArquivo();
    // Versions 0 and 1 share the last branch, as they differ only in the number written to the
    // file a few lines below.
    if (versao == 5)
        rebaixarParaVersao5(Banco::caminhoLocal());
    else if (versao == 2)
        Ambiente::rebaixarParaVersao2(Banco::caminhoLocal());
    else
        rebaixarParaVersao1(Banco::caminhoLocal());
    {
        Ferramenta f(Banco::caminhoLocal());
        if (semIndiceDosGrupos)
            f.executar(QStringLiteral("DROP INDEX grupo_nome"));
        if (versao == 0)
            f.executar(QStringLiteral("PRAGMA user_version = 0"));
        // As if contacts up to number 10 had existed and been removed. The contact added at the
        // end must get 11, so the upgrade has to carry this counter over.
        f.executar(QStringLiteral("UPDATE sqlite_sequence SET seq = 10 WHERE name = 'agenda'"));
        // In the number the removed group left free, before the group it repeats.
        if (!semChave.isEmpty())
            f.executar(QStringLiteral("INSERT INTO grupo (rowid, nome) VALUES (2, 'FAMÍLIA')"));
    }
    // Taken after the last change to the old file: the copy made by the upgrade must have exactly
    // these bytes.
    const QByteArray antes = resumoArquivo(Banco::caminhoLocal());
    if (versao < 2) {
        Ferramenta f(Banco::caminhoLocal());
        // A plain tool cannot check this file because its collations are unknown there, which
        // proves that the downgrade gave it the old form.
        QVERIFY(f.ler(QStringLiteral("PRAGMA integrity_check")).value(0).contains(u"no such collation"));
    }
    const QString primeira = Banco::caminhoLocal() + QStringLiteral(".v%1").arg(versao);
    if (copiaAntes == QLatin1String("igual"))
        QVERIFY(QFile::copy(Banco::caminhoLocal(), primeira));
    else if (copiaAntes == QLatin1String("outra"))
        criarBancoComContato(primeira, QStringLiteral("Outro"));
    // Whatever lay under the copy's name must be unchanged afterwards, both the equal file that is
    // used again and the foreign one.
    const QByteArray primeiraAntes = copiaAntes.isEmpty() ? QByteArray() : resumoArquivo(primeira);

    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(resumoArquivo(Banco::caminhoLocal() + copia), antes);
    if (!copiaAntes.isEmpty())
        QCOMPARE(resumoArquivo(primeira), primeiraAntes);
    // The exact list of files: the database, the copy, and the foreign file if there was one. A
    // journal or a half-made copy left behind would show.
    QStringList arquivos = {"dados.mdb", "dados.mdb" + copia};
    if (copiaAntes == QLatin1String("outra"))
        arquivos.append(QFileInfo(primeira).fileName());
    arquivos.sort();
    QCOMPARE(QFileInfo(Banco::caminhoLocal()).dir().entryList(QDir::Files, QDir::Name), arquivos);
    QCOMPARE(nomes(QStringLiteral("PRAGMA user_version")), QStringList({QString::number(Banco::VersaoEsquema)}));
    // Each appointment gets a calendar UID of its own.
    const QStringList uids = nomes(QStringLiteral("select uid from compromisso order by codigo"));
    QCOMPARE(uids.size(), 2);
    QVERIFY2(uids[0] != uids[1], qPrintable(uids.join(u' ')));
    for (const QString &uid : uids)
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
                     .match(uid).hasMatch(),
                 qPrintable(uid));
    QCOMPARE(QUuid::fromString(uids[0]).version(), QUuid::Random);
    // The upgrade keeps the blank at the end of the group and the default type; the spelling of
    // each group stays as the contact had it.
    QCOMPARE(nomes(QStringLiteral("select nome || '|' || grupo || '|' || tipo from agenda order by ordem_nome")),
             QStringList({"Álvaro|FAMÍLIA |f", "Zé|Família |f"}));
    // Every column of every contact as it was, keys included; the list's whole rows come from the index.
    QCOMPARE(linhasDe(contatos), contatosAntes);
    const Plano plano = planoDe(QStringLiteral("select * from agenda order by ") + QString::fromUtf8(OrdemDaLista));
    // The whole rows come out of the new index without sorting, so the index was really replaced
    // and not just the version number raised.
    QVERIFY2(plano.texto.contains(QStringLiteral("COVERING INDEX agenda_ordem")) && !plano.ordena, qPrintable(plano.texto));
    QCOMPARE(Ferramenta(Banco::caminhoLocal()).ler(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
    // The two spellings of the group share one key, so both contacts belong to it.
    QCOMPARE(nomes(QStringLiteral("select count(*) from agenda where chave_grupo = ?"), {Banco::chaveGrupo(u"família")}),
             QStringList({"2"}));
    // Every group keeps its number, so its order, its name and its key.
    auto grupos = [](QStringList lista, const QString &repetido) {
        // The repeated group took number 2, so it stands second in any list ordered by number.
        if (!repetido.isEmpty())
            lista.insert(1, QStringLiteral("2|FAMÍLIA"));
        return lista;
    };
    const QString numerados = QStringLiteral("select \"código\" || '|' || nome from grupo order by \"código\"");
    QCOMPARE(nomes(numerados), grupos({"1|Trabalho", "3|Família", "4|Vizinhos"}, semChave));
    QCOMPARE(nomes(QStringLiteral("select nome from grupo where chave is null")),
             semChave.isEmpty() ? QStringList() : QStringList({semChave}));
    QStringList comChave = {"Trabalho", "Família", "Vizinhos"};
    // Of the two spellings only one can hold the key: both are put in the list and the one named
    // by `semChave` is taken out again.
    if (!semChave.isEmpty())
        comChave.append(QStringLiteral("FAMÍLIA"));
    comChave.removeOne(semChave);
    for (const QString &grupo : comChave)
        QCOMPARE(nomes(QStringLiteral("select nome from grupo where chave = ?"), {Banco::chaveGrupo(grupo)}),
                 QStringList({grupo}));

    // The keys of removed contacts and groups are not given out again, groups stay unique, and a
    // renamed group gives its name up.
    gravarContato(QStringLiteral("Bia"));
    QCOMPARE(nomes(QStringLiteral("select \"código\" from agenda where nome = 'Bia'")), QStringList({"11"}));
    QVERIFY(!Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('família')"), {}, nullptr));
    QVERIFY(Banco::gravar(QStringLiteral("DELETE FROM grupo WHERE nome = 'Vizinhos'"), {}, nullptr));
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Amigos')"), {}, nullptr));
    QVERIFY(Banco::gravar(QStringLiteral("UPDATE grupo SET nome = 'Clientes' WHERE nome = 'Trabalho'"), {}, nullptr));
    QVERIFY(Banco::gravar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Trabalho')"), {}, nullptr));
    // The removed group had number 4, the highest, and the next one gets 5: the counter goes on
    // instead of taking the highest number left plus one. The first group keeps number 1 under its
    // new name.
    QCOMPARE(nomes(numerados), grupos({"1|Clientes", "3|Família", "5|Amigos", "6|Trabalho"}, semChave));
    Banco::fechar();

    Ferramenta f(Banco::caminhoLocal());
    QCOMPARE(f.ler(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
    for (const QString &sql : f.ler(QStringLiteral("select sql from sqlite_master where sql is not null")))
        QVERIFY2(!sql.contains(QStringLiteral("collate"), Qt::CaseInsensitive), qPrintable(sql));
    // The groups' and the appointments' tables, indexes and triggers as a new file has them.
    QTemporaryDir pasta;
    const QString novo = pasta.filePath(QStringLiteral("novo.mdb"));
    criarBancoComContato(novo, QStringLiteral("Ana"));
    const QString esquema = QStringLiteral("select sql from sqlite_master where tbl_name in ('grupo', 'compromisso')"
                                           " order by name");
    // The texts of the statements are compared, so an upgraded file and a new one have to be made
    // by the same wording and not merely behave alike.
    QCOMPARE(f.ler(esquema), Ferramenta(novo).ler(esquema));
}

void tst_core::migracaoQueFalhaNaoDeixaCopias()
{
    SOMENTE_NO_ARQUIVO("a file of an older schema; a server's schema began at this version");
    PlataformaFalsa plataforma;
    ConectarBanco();
    gravarContato(QStringLiteral("Ana"));
    Banco::fechar();
    Ambiente::fecharArquivo();
    rebaixarParaVersao1(Banco::caminhoLocal());
    // A column the upgrade copies is missing: the upgrade cannot be made.
    {
        Ferramenta f(Banco::caminhoLocal());
        // The version 1 schema names the program's collations, so they are registered before the
        // table is altered.
        QVERIFY(Banco::registrarColacoes(f.handle()) == SQLITE_OK);
        f.executar(QStringLiteral("ALTER TABLE agenda DROP COLUMN adicionais"));
    }
    const QByteArray antes = resumoArquivo(Banco::caminhoLocal());

    // Every opening tries again, and none leaves a copy behind.
    for (int vez = 1; vez <= 2; ++vez) {
        ConectarBanco();
        QVERIFY(!Conexao().isOpen());
        // One message more for each try: the failure is told again, without piling up several for
        // one opening.
        QCOMPARE(plataforma.mensagens.size(), vez);
        QCOMPARE(plataforma.mensagens.last().texto,
                 QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: não foi possível atualizar o"
                                " banco de dados para esta versão do Lumaro; o arquivo não foi alterado. o banco de dados"
                                " foi definido como local, reinicie o software."));
        // The copy is made before the upgrade and has to be removed when the upgrade fails;
        // otherwise each start would add another one.
        QCOMPARE(QFileInfo(Banco::caminhoLocal()).dir().entryList(QDir::Files), QStringList({"dados.mdb"}));
        QCOMPARE(resumoArquivo(Banco::caminhoLocal()), antes);
    }
}

// The damage is met in the middle of a read, after a good opening. The reading has to end without
// rows and with one message, rather than with the part read up to there.
void tst_core::leituraDeArquivoDanificado()
{
    SOMENTE_NO_ARQUIVO("a file's damaged pages");
    PlataformaFalsa plataforma;
    ConectarBanco();
    encherEDanificar();

    // Opens without complaint, because this run checked the file before the damage was done.
    ConectarBanco();
    QVERIFY(plataforma.mensagens.isEmpty());
    Leitura consulta(Conexao(), QStringLiteral("select * from agenda order by ordem_nome"));
    QVERIFY(consulta.valida());
    const LinhasLista linhas = linhasContato(consulta);
    // The end of the rows and a failure look alike to a loop over the reading; falhou() tells them
    // apart. The rows already read are dropped, so half a list cannot pass for the whole.
    QVERIFY(consulta.falhou());
    QCOMPARE(linhas.contagem(), 0);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens.first().texto,
             QStringLiteral("Ocorreu o seguinte erro ao tentar ler o banco de dados: o banco de dados está danificado."));
}

void tst_core::danificadoDepoisDaPrimeiraLista_data()
{
    QTest::addColumn<bool>("somenteLeitura");
    QTest::addColumn<int>("versao");
    QTest::newRow("arquivo") << false << Banco::VersaoEsquema;
    QTest::newRow("somente leitura") << true << Banco::VersaoEsquema;
    // Read through an upgraded private copy: the file itself is checked.
    QTest::newRow("somente leitura, versão 2") << true << 2;
}

void tst_core::danificadoDepoisDaPrimeiraLista()
{
    SOMENTE_NO_ARQUIVO("a file's damaged pages");
    QFETCH(bool, somenteLeitura);
    QFETCH(int, versao);
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("compartilhado.mdb"));
    criarBancoComContato(caminho, QStringLiteral("Ana"));
    // Downgraded first and damaged afterwards, because the downgrade rewrites pages and may move
    // the one of the notes.
    if (versao == 2)
        Ambiente::rebaixarParaVersao2(caminho);
    danificarAnotacoes(caminho);
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    // Empty unless the row asks for a read-only file. File permissions do not hold back an
    // administrator, so the test gives its privileges up for the rest of the case.
    std::optional<Ambiente::SemPrivilegios> comoUsuario;
    if (somenteLeitura) {
        QVERIFY(QFile::setPermissions(caminho, QFile::ReadOwner));
        comoUsuario.emplace();
    }

    // The first list shows at once; the check tells of the damage afterwards, in the words of a failed
    // opening, once.
    ConectarBanco();
    QCOMPARE(nomes(QStringLiteral("select nome from agenda order by ordem_nome")), QStringList({"Ana"}));
    QVERIFY(plataforma.mensagens.isEmpty());
    // The list has been read and the check is still on its way: the first list does not wait for
    // it.
    QVERIFY(Banco::conferindo());
    QTRY_VERIFY_WITH_TIMEOUT(!Banco::conferindo(), 20000);
    // Handles what is still queued in the event loop, so that a message on its way is counted, as
    // well as a second one that should not come.
    QCoreApplication::processEvents();
    QCOMPARE(plataforma.mensagens.size(), 1);
    const QString texto = QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: o banco de dados está"
                                         " danificado. o banco de dados foi definido como local, reinicie o software.");
    QCOMPARE(plataforma.mensagens.first().texto, texto);
    QCOMPARE(plataforma.mensagens.first().icone, QMessageBox::Critical);
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("0"));

    // From then on as after a failed opening: nothing reads, nothing is saved.
    QVERIFY(!Conexao().isOpen());
    QVERIFY(nomes(QStringLiteral("select nome from agenda")).isEmpty());
    QString erro;
    QVERIFY(!Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bia')"), {}, &erro));
    // The save tells the actual reason, though there is no open connection any more to give an
    // error.
    QCOMPARE(erro, QStringLiteral("o banco de dados está danificado."));
    QCOMPARE(plataforma.mensagens.size(), 1);

    // Chosen again, the file is refused at its opening while it stays as it was.
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    // The settings were moved to the local file, so the person has to choose this one again. The
    // damage is remembered for the unchanged file, which is why the message now comes at the
    // opening and no new check starts.
    ConectarBanco();
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(plataforma.mensagens.size(), 2);
    QCOMPARE(plataforma.mensagens.last().texto, texto);
    QVERIFY(!Banco::conferindo());
}

void tst_core::arquivoConferidoUmaVez()
{
    SOMENTE_NO_ARQUIVO("a file's pages and header");
    PlataformaFalsa plataforma;
    Conferencias conferencias;
    ConectarBanco();
    gravarContato(QStringLiteral("Ana"));
    QTRY_VERIFY_WITH_TIMEOUT(!Banco::conferindo(), 20000);
    // One check for the opening; the program's own save meanwhile does not cause another.
    QCOMPARE(conferencias.vezes, 1);

    // Unchanged since, at a later opening (another run): its pages are not read again, so a page
    // damaged behind the header's back goes unseen.
    Banco::fechar();
    ConectarBanco();
    QTRY_VERIFY_WITH_TIMEOUT(!Banco::conferindo(), 20000);
    // Written straight to the page, past SQLite. The header holds a counter that SQLite raises at
    // each commit, and that stays as it was.
    danificarAnotacoes(Banco::caminhoLocal());
    ConectarBanco();
    QTRY_VERIFY_WITH_TIMEOUT(!Banco::conferindo(), 20000);
    // Still the one check of the beginning, in spite of two more openings.
    QCOMPARE(conferencias.vezes, 1);
    QCOMPARE(nomes(QStringLiteral("select nome from agenda")), QStringList({"Ana"}));
    QVERIFY(plataforma.mensagens.isEmpty());

    // Another program's save changes it: the next opening reads its pages again.
    Ambiente::executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bia')"));
    Banco::fechar();
    ConectarBanco();
    QTRY_VERIFY_WITH_TIMEOUT(!Banco::conferindo(), 20000);
    // The other program's commit changed the header, so the pages are read once more, and now the
    // damage done before comes to light.
    QCOMPARE(conferencias.vezes, 2);
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY2(plataforma.mensagens.first().texto.contains(QStringLiteral("o banco de dados está danificado.")),
             qPrintable(plataforma.mensagens.first().texto));
}

void tst_core::gravacaoDuranteAConferencia_data()
{
    QTest::addColumn<bool>("nossa");
    QTest::newRow("nossa") << true;
    QTest::newRow("de outro programa") << false;
}

void tst_core::gravacaoDuranteAConferencia()
{
    SOMENTE_NO_ARQUIVO("a file's read lock");
    QFETCH(bool, nossa);
    PlataformaFalsa plataforma;
    Conferencias conferencias;
    // Set before the opening, since the check starts with it.
    conferencias.segurar = true;
    ConectarBanco();
    // From here on the check really holds its read lock, so the saves below meet it.
    QTRY_VERIFY_WITH_TIMEOUT(conferencias.segurando, 20000);

    // The check holds the file's read lock, which keeps any save from committing: it gives way to the
    // save rather than make it wait, whoever saves.
    if (nossa) {
        // A save that failed would end the program here, so going on is already half the proof.
        gravarContato(QStringLiteral("Ana"));
    } else {
        const Ferramenta outro(Banco::caminhoLocal());
        // A bare connection gives up at the first lock; with this it keeps trying for 5 seconds,
        // time enough for the check to notice and let go.
        sqlite3_busy_timeout(outro.handle(), 5000);
        outro.executar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Ana')"));
    }
    QVERIFY(!conferencias.segurando);
    // Our next load fills the keys the other program left empty.
    ConectarBanco();
    // No second check has begun yet, but one is still owed, which is why conferindo() stays true.
    QCOMPARE(conferencias.vezes, 1);
    QVERIFY(Banco::conferindo());

    // A check cut short is not done: it runs again after a while without saves, and then it counts.
    conferencias.segurar = false;
    QTRY_VERIFY_WITH_TIMEOUT(!Banco::conferindo(), 20000);
    QCOMPARE(conferencias.vezes, 2);
    Banco::fechar();
    ConectarBanco();
    QTRY_VERIFY_WITH_TIMEOUT(!Banco::conferindo(), 20000);
    // The completed check covers the file as it is now, so one more opening does not repeat it.
    QCOMPARE(conferencias.vezes, 2);
    QCOMPARE(nomes(QStringLiteral("select nome from agenda")), QStringList({"Ana"}));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::arquivoSomenteLeitura_data()
{
    QTest::addColumn<bool>("pastaTambem");
    QTest::addColumn<int>("versao");
    // A share mounted read-only: neither the file nor its folder (where the journal goes) takes writes.
    QTest::newRow("compartilhamento") << true << Banco::VersaoEsquema;
    QTest::newRow("arquivo") << false << Banco::VersaoEsquema;
    // An older file is not upgraded where it cannot be written, yet its lists show.
    QTest::newRow("compartilhamento, versão 2") << true << 2;
    QTest::newRow("arquivo da versão 2") << false << 2;
    QTest::newRow("compartilhamento, versão 1") << true << 1;
    QTest::newRow("arquivo da versão 1") << false << 1;
}

// Takes away the right to write to the file, and in some rows to its folder, then opens it. The
// lists must show, saves must be refused with the reason, and neither the file nor the folders
// around it may show any trace.
void tst_core::arquivoSomenteLeitura()
{
    SOMENTE_NO_ARQUIVO("a file's permissions");
    QFETCH(bool, pastaTambem);
    QFETCH(int, versao);
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("compartilhado.mdb"));
    criarBancoComContato(caminho, QStringLiteral("Ana"));
    Ferramenta(caminho).executar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Trabalho'), ('Família')"));
    if (versao == 2)
        Ambiente::rebaixarParaVersao2(caminho);
    else if (versao == 1)
        rebaixarParaVersao1(caminho);
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    const auto leitura = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(caminho, leitura);
    // The folder keeps its execute right; without it the files inside could not be reached at all.
    if (pastaTambem)
        QFile::setPermissions(pasta.path(), leitura | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    // The folder must be writable again for QTemporaryDir to remove it. Objects go in reverse
    // order, so the privileges are back before this guard runs and the folder is removed after it.
    auto restaurar = qScopeGuard([&] { QFile::setPermissions(pasta.path(), leitura | QFile::WriteOwner | QFile::ExeOwner); });
    std::optional<Ambiente::SemPrivilegios> comoUsuario(std::in_place);
    // Makes sure that the permissions really bind this process; otherwise the refusals below would
    // prove nothing.
    QVERIFY(!QFile(caminho).open(QIODevice::ReadWrite));
    const QByteArray antes = resumoArquivo(caminho);
    // A temporary folder of its own, so that other programs' files do not count.
    QTemporaryDir temporaria;
    // An optional, so that a variable that was not set can be told from an empty one and is
    // removed again rather than set to nothing.
    const std::optional<QByteArray> tmpdirAntes =
        qEnvironmentVariableIsSet("TMPDIR") ? std::optional(qgetenv("TMPDIR")) : std::nullopt;
    qputenv("TMPDIR", QFile::encodeName(temporaria.path()));
    auto tmpdirDeVolta = qScopeGuard([&] { tmpdirAntes ? qputenv("TMPDIR", *tmpdirAntes) : qunsetenv("TMPDIR"); });
    // Qt must have taken up the changed variable, or the empty folder checked below would be the
    // wrong one.
    QCOMPARE(QDir::tempPath(), temporaria.path());

    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(nomes(QStringLiteral("select nome from agenda order by ordem_nome")), QStringList({"Ana"}));
    QCOMPARE(nomes(QStringLiteral("select nome from grupo order by \"código\"")), QStringList({"Trabalho", "Família"}));
    QString erro;
    QVERIFY(!Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bia')"), {}, &erro));
    QCOMPARE(erro, QStringLiteral("não há permissão para gravar no banco de dados."));
    QVERIFY(plataforma.mensagens.isEmpty());
    QCOMPARE(resumoArquivo(caminho), antes);
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList({"compartilhado.mdb"}));
    // An older file is read through an upgraded private copy. No file of that name or any other
    // may be visible in the temporary folder, even while the connection is open.
    QVERIFY(QDir(temporaria.path()).isEmpty());

    if (versao < Banco::VersaoEsquema) {
        // Another user, who may write, adds a contact: the next reading shows it.
        comoUsuario.reset();
        QFile::setPermissions(caminho, leitura | QFile::WriteOwner);
        {
            Ferramenta outro(caminho);
            // A version 1 file sorts by the program's collations in an index that the insert has
            // to update, so the tool needs them registered.
            QVERIFY(Banco::registrarColacoes(outro.handle()) == SQLITE_OK);
            outro.executar(QStringLiteral("INSERT INTO agenda (nome, grupo) VALUES ('Bruno', ' ')"));
        }
        QFile::setPermissions(caminho, leitura);
        comoUsuario.emplace();
        ConectarBanco();
        // The private copy has to follow the file: it was made before the second contact and may
        // not go on showing the old state. The refusal to save stays.
        QCOMPARE(nomes(QStringLiteral("select nome from agenda order by ordem_nome")), QStringList({"Ana", "Bruno"}));
        QVERIFY(!Banco::gravar(QStringLiteral("INSERT INTO agenda (nome) VALUES ('Bia')"), {}, &erro));
        QCOMPARE(erro, QStringLiteral("não há permissão para gravar no banco de dados."));
    }
    Banco::fechar();
    QVERIFY(QDir(temporaria.path()).isEmpty());
}

// Copies the database while someone else is saving, first with the change still held in memory and
// then with part of it already written to the file. The copy must hold a committed state in both
// cases.
void tst_core::copiaDeSegurancaComOutroGravando()
{
    SOMENTE_NO_ARQUIVO("SQLite's backup of a file while another program writes to it");
    ConectarBanco();
    gravarContato(QStringLiteral("Ana"));
    QTemporaryDir pasta;
    const QString destino = pasta.filePath(QStringLiteral("lumaro-2026-12-31.mdb"));
    QString erro;
    {
        // Another user is in the middle of a save: the copy holds what was committed, whole.
        Ferramenta outro(Banco::caminhoLocal());
        // Takes the write lock and leaves the insert uncommitted. Readers are still let in at this
        // point, so the copy need not wait.
        outro.executar(QStringLiteral("BEGIN IMMEDIATE; INSERT INTO agenda (nome) VALUES ('Pendente')"));
        QVERIFY2(Banco::copiarPara(destino, &erro), qPrintable(erro));
        outro.executar(QStringLiteral("COMMIT"));
    }
    // One file only: no journal or temporary file may stay beside the copy.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files), QStringList({"lumaro-2026-12-31.mdb"}));
    {
        Ferramenta copia(destino);
        QCOMPARE(copia.ler(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
        QCOMPARE(copia.ler(QStringLiteral("select nome from agenda")), QStringList({"Ana"}));
    }
    // The copy also opens as a database of the program, with the configured password.
    QVERIFY(Banco::abrir(QStringLiteral("copia"), destino, Configuracoes::SenhaPadrao, false).isEmpty());
    QSqlDatabase::removeDatabase(QStringLiteral("copia"));

    // Another user's save changes so many pages that they go to the file before it commits: a plain
    // file copy would take some of them, without the journal that undoes them. The copy waits for the
    // commit and holds every change or none.
    QVERIFY(Banco::gravar(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                                         " INSERT INTO agenda (nome, adicionais) SELECT printf('Grande %03d', i),"
                                         " printf('%.2000c', 'x') FROM n"),
                          {}, &erro));
    const QString depois = pasta.filePath(QStringLiteral("depois.mdb"));
    const QByteArray antes = resumoArquivo(Banco::caminhoLocal());
    QByteArray duranteOutro;
    QSemaphore gravou;
    std::thread outroPrograma([&] {
        Ferramenta outro(Banco::caminhoLocal());
        // With a cache of one page the changed rows do not fit in memory, so SQLite writes them to
        // the file before the commit.
        outro.executar(QStringLiteral("PRAGMA cache_size = 1; BEGIN IMMEDIATE;"
                                      " UPDATE agenda SET adicionais = printf('%.2000c', 'y') WHERE nome LIKE 'Grande%'"));
        // The bytes in the middle of the save. That they differ from those before is checked below
        // and proves that the spill took place.
        duranteOutro = resumoArquivo(Banco::caminhoLocal());
        gravou.release();
        QThread::msleep(300);
        outro.executar(QStringLiteral("COMMIT"));
    });
    gravou.acquire();
    const bool copiou = Banco::copiarPara(depois, &erro);
    // The thread is joined before the checks that could leave the function.
    outroPrograma.join();
    QVERIFY(duranteOutro != antes);
    QVERIFY2(copiou, qPrintable(erro));
    {
        Ferramenta copia(depois);
        QCOMPARE(copia.ler(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
        // Grouped by the first letter of the note: a single group "y" means that no row has the
        // old text. The next check makes sure that all 500 are complete.
        QCOMPARE(copia.ler(QStringLiteral("select substr(adicionais, 1, 1), count(*) from agenda"
                                          " where nome like 'Grande%' group by 1")),
                 QStringList({"y"}));
        QCOMPARE(copia.ler(QStringLiteral("select count(*) from agenda where adicionais = printf('%.2000c', 'y')")),
                 QStringList({"500"}));
    }

    // The folder `falta` does not exist; the copy fails with a reason and does not create it.
    QVERIFY(!Banco::copiarPara(pasta.filePath(QStringLiteral("falta/copia.mdb")), &erro));
    QVERIFY2(erro.startsWith(QStringLiteral("não foi possível criar o arquivo")), qPrintable(erro));
}

void tst_core::copiaDeSegurancaDeArquivoIncoerente()
{
    SOMENTE_NO_ARQUIVO("a file's bytes");
    PlataformaFalsa plataforma;
    ConectarBanco();
    gravarContato(QStringLiteral("Xavantina"));
    Banco::fechar();
    Ambiente::fecharArquivo();
    // The name changed in the table but not in its index: the page-by-page check at the opening does
    // not look that far, the full check of the copy does.
    const qint64 pagina = Ferramenta(Banco::caminhoLocal()).ler(
        QStringLiteral("select rootpage from sqlite_master where name = 'agenda'")).value(0).toLongLong();
    {
        QFile arquivo(Banco::caminhoLocal());
        QVERIFY(arquivo.open(QIODevice::ReadWrite));
        // The offset of the table's first page: pages are counted from 1 and are 4096 bytes long
        // here.
        QVERIFY(arquivo.seek((pagina - 1) * 4096));
        const QByteArray dados = arquivo.read(4096);
        const qsizetype onde = dados.indexOf("Xavantina");
        // The table is tiny, so its only page is the root page and must hold the name.
        QVERIFY(onde >= 0);
        QVERIFY(arquivo.seek((pagina - 1) * 4096 + onde));
        // Nine letters for nine letters: the record keeps its length and the page stays well
        // formed, so only a comparison of the table with its index can find the change.
        QCOMPARE(arquivo.write("Yavantina"), qint64(9));
    }
    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    QTemporaryDir pasta;
    QString erro;
    QVERIFY(!Banco::copiarPara(pasta.filePath(QStringLiteral("copia.mdb")), &erro));
    QCOMPARE(erro, QStringLiteral("o banco de dados está danificado."));
    // The copy that failed its check is taken away again: a backup known to be damaged must not be
    // left for someone to rely on.
    QVERIFY(QDir(pasta.path()).isEmpty());
}

// Each row pairs a chosen copy with a state of the current file. An empty `erro` means that the
// restore must work; otherwise the placeholders are filled in by the test.
void tst_core::restauracao_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("atual"); // the state of the current file
    // %1 the chosen copy, %2 the current file, %3 the temporary copy beside it.
    QTest::addColumn<QString>("erro");
    const QString copiaRuim = QStringLiteral("a cópia %1 não pode ser restaurada: ");
    QTest::newRow("cópia boa") << "boa" << "bom" << "";
    QTest::newRow("cópia da versão 2") << "v2" << "bom" << "";
    QTest::newRow("cópia da versão 1") << "v1" << "bom" << "";
    QTest::newRow("banco de outro programa") << "outro" << "bom" << copiaRuim + "o arquivo não é um banco de dados do Lumaro.";
    QTest::newRow("cópia danificada") << "danificada" << "bom" << copiaRuim + "o banco de dados está danificado.";
    QTest::newRow("outra senha") << "senha" << "bom" << copiaRuim + "a senha do banco de dados não confere.";
    QTest::newRow("texto") << "texto" << "bom" << copiaRuim + "o arquivo não é um banco de dados.";
    QTest::newRow("cópia ilegível") << "ilegível" << "bom" << copiaRuim + "não foi possível ler o arquivo.";
    // A pipe would keep the restore waiting for a writer for good.
    QTest::newRow("cópia numa fila") << "fila" << "bom" << copiaRuim + "não é um arquivo comum.";
    // Taken in the middle of a save: the journal beside it brings it back to the last commit.
    QTest::newRow("cópia com diário pendente") << "diário" << "bom" << "";
    // A damaged current file is when a backup matters most: it is kept as it is, and replaced.
    QTest::newRow("atual com uma página danificada") << "boa" << "danificado" << "";
    QTest::newRow("atual com o cabeçalho danificado") << "boa" << "ilegível" << "";
    QTest::newRow("atual em uso") << "boa" << "em uso"
                                  << "o banco de dados atual %2 não pôde ser substituído: o banco de dados está em uso por"
                                     " outro usuário; tente novamente.";
    QTest::newRow("cópia temporária impossível") << "boa" << "sem cópia temporária"
                                                 << "não foi possível gravar a cópia temporária %3.";
}

// Prepares the copy and the current file, restores, and checks both outcomes. After a success the
// copy's contact is there and the former data is kept under `anterior`; after a failure the
// current file has the same bytes as before. The chosen copy stays as it was either way.
void tst_core::restauracao()
{
    QFETCH(QString, caso);
    QFETCH(QString, atual);
    QFETCH(QString, erro);
    // The states other than "bom" are made by writing to a database file, so they do not apply to
    // a server.
    if (atual != QLatin1String("bom"))
        SOMENTE_NO_ARQUIVO("the current file's own state: damaged, in use, or without room for its temporary copy");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString origem = pasta.filePath(QStringLiteral("copia.mdb"));
    if (caso == QLatin1String("outro")) {
        Ferramenta(origem, true).executar(QStringLiteral("CREATE TABLE agenda (nome TEXT)"));
    } else if (caso == QLatin1String("texto")) {
        QFile arquivo(origem);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(QByteArray(8192, 'x'));
    } else if (caso == QLatin1String("fila")) {
        QCOMPARE(::mkfifo(QFile::encodeName(origem).constData(), 0600), 0);
    } else if (caso == QStringLiteral("diário")) {
        criarBancoComContato(origem, QStringLiteral("Restaurado"));
        // The file and its journal as a crash in the middle of a save leaves them: pages already
        // written over, the old ones in the journal.
        const QString meio = pasta.filePath(QStringLiteral("meio.mdb"));
        QVERIFY(QFile::copy(origem, meio));
        {
            Ferramenta salvando(meio);
            // A cache of one page spills the changed row to the file while the next statement runs.
            salvando.executar(QStringLiteral("PRAGMA cache_size = 1; BEGIN IMMEDIATE; UPDATE agenda SET nome = 'Pela metade';"
                                             " INSERT INTO compromisso (Titulo, descricao) VALUES ('x', randomblob(400000))"));
            // Copied while the transaction is open, when the file already holds changed pages and
            // the journal still holds the old ones.
            QVERIFY(QFile::copy(meio, origem + QStringLiteral(".novo")));
            QVERIFY(QFile::copy(meio + QStringLiteral("-journal"), origem + QStringLiteral("-journal")));
        }
        // The tool has closed by now, which rolled its transaction back, so this file has nothing
        // more to offer; the two copies keep the interrupted state.
        QVERIFY(QFile::remove(meio));
        QVERIFY(QFile::remove(origem));
        // Takes the place of the good file under the name that the journal belongs to: SQLite
        // finds a journal by the name of its database.
        QVERIFY(QFile::rename(origem + QStringLiteral(".novo"), origem));
    } else {
        criarBancoComContato(origem, QStringLiteral("Restaurado"),
                   caso == QLatin1String("senha") ? QStringLiteral("outra senha") : Configuracoes::SenhaPadrao);
        if (caso == QLatin1String("v2"))
            Ambiente::rebaixarParaVersao2(origem);
        else if (caso == QLatin1String("v1"))
            rebaixarParaVersao1(origem);
        if (caso == QLatin1String("danificada")) {
            QFile arquivo(origem);
            // Half a page of 4096 bytes is cut off the end, so the last page is incomplete.
            QVERIFY(arquivo.resize(arquivo.size() - 2048));
        }
        if (caso == QStringLiteral("ilegível"))
            QVERIFY(QFile::setPermissions(origem, {}));
    }
    std::optional<Ambiente::SemPrivilegios> comoUsuario;
    if (caso == QStringLiteral("ilegível")) {
        comoUsuario.emplace();
        QVERIFY(!QFile(origem).open(QIODevice::ReadOnly));
    }
    const QByteArray origemAntes = resumoArquivo(origem);
    const QByteArray diarioAntes = resumoArquivo(origem + QStringLiteral("-journal"));

    const QString caminho = Banco::caminhoLocal();
    const QString temporario = caminho + QStringLiteral(".restauracao");
    ConectarBanco();
    gravarContato(QStringLiteral("Atual"));
    if (atual == QLatin1String("danificado")) {
        encherEDanificar();
    } else if (atual == QStringLiteral("ilegível")) {
        // The first 100 bytes are the header of a SQLite file. Without it the file does not even
        // open, unlike the one with damaged pages.
        Ambiente::danificar(0, 100);
    } else if (atual == QStringLiteral("sem cópia temporária")) {
        // A folder with something in it stands where the temporary copy would go, and can be
        // neither written to nor removed as a file.
        QVERIFY(QDir().mkpath(temporario + QStringLiteral("/ocupado")));
    }
    auto semPastaTemporaria = qScopeGuard([&] { QDir(temporario).removeRecursively(); });
    ConectarBanco();
    // Only the ruined header keeps the database from opening; all the other states show themselves
    // later.
    QCOMPARE(Conexao().isOpen(), atual != QStringLiteral("ilegível"));
    std::unique_ptr<Ferramenta> leitor;
    if (atual == QLatin1String("em uso")) {
        // Another user in the middle of a read: the restore waits for him, then gives up.
        leitor = std::make_unique<Ferramenta>(caminho);
        // A read inside an open transaction keeps its lock until the transaction ends, so nobody
        // else can commit to the file.
        leitor->executar(QStringLiteral("BEGIN; SELECT count(*) FROM agenda"));
        Banco::definirEspera(100);
    }
    auto esperaNormal = qScopeGuard([] { Banco::definirEspera(5000); });
    const QByteArray atualAntes = resumoArquivo(caminho);
    const QString anterior = Banco::copiaAnterior(QDateTime(QDate(2026, 12, 31), QTime(10, 0)));
    // Beside the file, or a server's beside the local database, named after its database ("agenda
    // d'escritório" on the test's server).
    QCOMPARE(QFileInfo(anterior).absolutePath(), QFileInfo(caminho).absolutePath());
    // The name is made from the file and the given moment: 31/12/2026 at ten gives
    // "2026-12-31-100000". In the server's name, what is not a plain letter or digit, such as the
    // blank, the apostrophe and "ó", becomes an underscore.
    QCOMPARE(QFileInfo(anterior).fileName(), Ambiente::noServidor()
                                                 ? QStringLiteral("servidor-agenda_d_escrit_rio-2026-12-31-100000.mdb")
                                                 : QStringLiteral("dados-2026-12-31-100000.mdb"));

    // Replaced one by one instead of with arg(), because a message may have only one of the three
    // places.
    erro.replace(QStringLiteral("%1"), QDir::toNativeSeparators(origem))
        .replace(QStringLiteral("%2"), QDir::toNativeSeparators(caminho))
        .replace(QStringLiteral("%3"), QDir::toNativeSeparators(temporario));
    // Looking at the copy alone must give the same verdict as the restore. That the current file
    // is in use is something it cannot know, hence the exception.
    if (atual != QLatin1String("em uso"))
        QCOMPARE(Banco::conferirCopia(origem), erro);
    QString motivo;
    QCOMPARE(Banco::restaurar(origem, anterior, &motivo), erro.isEmpty());
    QCOMPARE(motivo, erro);
    // The other reader lets go, or the digests and queries below would run beside its lock.
    leitor.reset();
    // The chosen file is never changed, nor left with company.
    QCOMPARE(resumoArquivo(origem), origemAntes);
    QCOMPARE(resumoArquivo(origem + QStringLiteral("-journal")), diarioAntes);
    // QDir::System makes the list include the pipe, which is no regular file.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::System, QDir::Name),
             caso == QStringLiteral("diário") ? QStringList({"copia.mdb", "copia.mdb-journal"})
                                              : QStringList({"copia.mdb"}));
    QCOMPARE(QFileInfo::exists(temporario), atual == QStringLiteral("sem cópia temporária"));
    if (erro.isEmpty()) {
        // After a current file that would not open, the program opens the restored one at the next
        // call.
        if (!Conexao().isOpen())
            ConectarBanco();
        QCOMPARE(nomes(QStringLiteral("select nome from agenda order by ordem_nome")), QStringList({"Restaurado"}));
        if (Ambiente::noServidor()) {
            // The server's rows are kept as a copy any SQLite tool reads.
            QCOMPARE(Ferramenta(anterior).ler(QStringLiteral("select nome from agenda")), QStringList({"Atual"}));
        } else {
            QCOMPARE(nomes(QStringLiteral("PRAGMA user_version")), QStringList({QString::number(Banco::VersaoEsquema)}));
            // The current file is kept byte for byte, damaged or not.
            QCOMPARE(resumoArquivo(anterior), atualAntes);
            QCOMPARE(Ferramenta(caminho).ler(QStringLiteral("PRAGMA integrity_check")), QStringList({"ok"}));
        }
    } else {
        // A failed restore changes nothing: same bytes, no file of former data, and the contact
        // still there.
        QCOMPARE(resumoArquivo(caminho), atualAntes);
        QVERIFY(!QFile::exists(anterior));
        QCOMPARE(nomes(QStringLiteral("select nome from agenda")), QStringList({"Atual"}));
    }
}

void tst_core::restauracaoComOutroGravando()
{
    SOMENTE_NO_ARQUIVO("a file's lock during its restore");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString origem = pasta.filePath(QStringLiteral("copia.mdb"));
    criarBancoComContato(origem, QStringLiteral("Restaurado"));
    // Its keys filled, so that opening it has nothing to write.
    QVERIFY(Banco::abrir(QStringLiteral("chaves"), origem, Configuracoes::SenhaPadrao, false).isEmpty());
    QSqlDatabase::removeDatabase(QStringLiteral("chaves"));
    ConectarBanco();
    gravarContato(QStringLiteral("Atual"));
    const QString caminho = Banco::caminhoLocal();
    // Put in the temporary folder here, so the folder of the database is not involved.
    const QString anterior = pasta.filePath(QStringLiteral("anterior.mdb"));
    // Shorter than usual: if the restore did wait for the unfinished reading, it would soon give
    // up and the test would fail quickly.
    Banco::definirEspera(200);
    auto esperaNormal = qScopeGuard([] { Banco::definirEspera(5000); });
    // A list still reading when the restore starts is finished first, rather than waited for.
    auto lendo = std::make_unique<Leitura>(Conexao(), QStringLiteral("select nome from agenda"));
    // One row has been read and more may follow, so the statement is still open and holds its
    // lock.
    QVERIFY(lendo->proxima());
    // Called when the connection needs the reading to end. It destroys the reading, as a list does
    // with the one it is still working on.
    lendo->aoFechar([&lendo] { lendo.reset(); });
    // Another user tries to save between the data kept and the data restored: he must wait, or his
    // save would be in neither.
    int rc = SQLITE_OK;
    Banco::definirPassoDaRestauracao([&] {
        // Runs in the middle of the restore, on a connection without a busy timeout: met by the
        // lock, it fails at once and the restore goes on.
        Ferramenta outro(caminho);
        rc = sqlite3_exec(outro.handle(), "INSERT INTO compromisso (Titulo) VALUES ('Intruso')", nullptr, nullptr, nullptr);
    });
    auto semPasso = qScopeGuard([] { Banco::definirPassoDaRestauracao({}); });
    QString erro;
    QVERIFY2(Banco::restaurar(origem, anterior, &erro), qPrintable(erro));
    // The pointer is empty, so the restore really asked for the reading to be closed.
    QVERIFY(!lendo);
    QCOMPARE(rc, SQLITE_BUSY);
    // The former data without the intruder's save, and below the restored data, also without it:
    // his program was told to wait, so nothing got lost unnoticed.
    QCOMPARE(Ferramenta(anterior).ler(QStringLiteral("select nome from agenda")), QStringList({"Atual"}));
    QCOMPARE(Ferramenta(caminho).ler(QStringLiteral("select nome from agenda")), QStringList({"Restaurado"}));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::listaTabela()
{
    ListaTabela lista;
    // Title, width and alignment. Column B has width 0, which hides it, as checked below.
    lista.definirColunas({{"A", 50, 0}, {"B", 0, 1}, {"C", 80, 2}});
    QCOMPARE(lista.selecionada(), -1);
    LinhasLista linhas(3);
    linhas.adicionar({"a1", "b1", "c1"}, 10);
    // A row may be written cell by cell and stop early: this one has a single cell, and starting
    // the next row closes it.
    linhas.novaLinha(20);
    linhas.celula(u"a2");
    linhas.adicionar({"a3", "", "c3"}, 30);
    lista.definirLinhas(std::move(linhas));

    QCOMPARE(lista.contagem(), 3);
    QCOMPARE(lista.texto(1, 0), QStringLiteral("a2"));
    QCOMPARE(lista.texto(1, 1), QString()); // never set
    QCOMPARE(lista.texto(1, 2), QString());
    QCOMPARE(lista.texto(2, 2), QStringLiteral("c3"));
    QCOMPARE(lista.chave(2), 30);
    // Filling the list selects its first row; emptying it brings back -1.
    QCOMPARE(lista.selecionada(), 0);
    lista.selecionar(2);
    QCOMPARE(lista.selecionada(), 2);
    QVERIFY(lista.isColumnHidden(1));
    QCOMPARE(lista.coluna(2).alinhamento, 2);
    QCOMPARE(lista.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("C"));
    QCOMPARE(lista.model()->data(lista.model()->index(2, 2)).toString(), QStringLiteral("c3"));
    lista.limpar();
    QCOMPARE(lista.contagem(), 0);
    QCOMPARE(lista.selecionada(), -1);

    // A width too narrow for its header's text grows to hold it; a wide one stays as given.
    lista.definirColunas({{"Nome do grupo de contato", 20, 0}, {"B", 300, 0}});
    QVERIFY(lista.header()->sectionSize(0) >= lista.header()->sectionSizeHint(0));
    QVERIFY(lista.header()->sectionSize(0) > 20);
    QCOMPARE(lista.header()->sectionSize(1), 300);
}

// Builds 20000 rows of very different lengths beside a plain list of what they should hold, and
// then compares every cell and key. It is the borders between blocks that are at stake.
void tst_core::linhasEmBlocos()
{
    // Rows of every size side by side: short ones that fill many blocks, a row whose cells pass 64 KiB,
    // one larger than a block, one that stops short of its cells and the row still being written.
    const QString longa = QString(70000, u'x') + QStringLiteral("fim");
    const QString enorme = QString(300000, u'é');
    LinhasLista linhas(3);
    QList<QStringList> esperado;
    for (int i = 0; i < 20000; ++i) {
        // The third cell grows from 0 to 39 letters of two bytes each, so rows end at ever
        // different places in a block.
        QStringList celulas{QString::number(i), QStringLiteral("Olá %1").arg(i), QString(i % 40, u'ç')};
        if (i == 5000)
            celulas = {QStringLiteral("a"), longa, QStringLiteral("b")};
        else if (i == 9000)
            celulas = {enorme, QString(), enorme.left(3)};
        else if (i == 12000)
            celulas = {QStringLiteral("só uma")};
        linhas.adicionar(celulas, i * 10);
        // The expected row is filled up to three cells, because a cell that was not written reads
        // as an empty text.
        while (celulas.size() < 3)
            celulas << QString();
        esperado << celulas;
    }
    linhas.novaLinha(7);
    // The row is left unfinished: it counts and can be read, with its other two cells empty.
    linhas.celula(u"meio");
    esperado << QStringList{"meio", "", ""};

    QCOMPARE(linhas.contagem(), esperado.size());
    for (int i = 0; i < esperado.size(); ++i) {
        // The rows of the loop have ten times their number as key; only the last one has 7.
        QCOMPARE(linhas.chave(i), i < 20000 ? i * 10 : 7);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(linhas.texto(i, c), esperado[i][c]);
    }
    // A column or row outside the range gives an empty text instead of reading past the blocks, on
    // either side.
    QCOMPARE(linhas.texto(0, 3), QString());
    QCOMPARE(linhas.texto(-1, 0), QString());
    QCOMPARE(linhas.texto(linhas.contagem(), 0), QString());

    // Moved into a list, the rows read the same.
    ListaTabela lista;
    lista.definirColunas({{"A", 50, 0}, {"B", 50, 0}, {"C", 50, 0}});
    lista.definirLinhas(std::move(linhas));
    QCOMPARE(lista.texto(5000, 1), longa);
    QCOMPARE(lista.texto(9000, 0), enorme);
    QCOMPARE(lista.texto(9000, 2), QStringLiteral("ééé"));
    QCOMPARE(lista.texto(19999, 1), QStringLiteral("Olá 19999"));
}

// Texts that a widget could take for markup: shown as HTML they would lose their tags, load a
// picture or turn into a link.
void tst_core::textoSimples_data()
{
    QTest::addColumn<QString>("texto");
    QTest::newRow("imagem") << QStringLiteral("<img src=\"/nao/existe.png\">");
    QTest::newRow("negrito") << QStringLiteral("<b>x</b>");
    QTest::newRow("ligação") << QStringLiteral("<a href=\"https://exemplo.com\">Família</a>");
    QTest::newRow("entidade e brancos") << QStringLiteral("A &amp; B  <br> fim");
    QTest::newRow("e comercial num caminho") << QStringLiteral("/mnt/a&b/dados.mdb");
}

void tst_core::textoSimples()
{
    QFETCH(QString, texto);
    // A list's tooltip reads as the cell, whatever tags the cell holds.
    ListaTabela lista;
    lista.definirColunas({{"A", 50, 0}});
    LinhasLista linhas(1);
    linhas.adicionar({texto});
    lista.definirLinhas(std::move(linhas));
    // What the model gives a tooltip may be escaped, so it is compared as rendered below and not
    // as raw text.
    const QString dica = lista.model()->data(lista.model()->index(0, 0), Qt::ToolTipRole).toString();
    QTextDocument mostrado;
    // As the tooltip decides: what looks like rich text is rendered as such.
    if (Qt::mightBeRichText(dica))
        mostrado.setHtml(dica);
    else
        mostrado.setPlainText(dica);
    QCOMPARE(mostrado.toPlainText(), texto);

    // The real platform's boxes show their texts as written.
    const auto caixa = caixaMensagem(nullptr, texto, QStringLiteral("Remover"), QMessageBox::Question,
                                     QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(caixa->textFormat(), Qt::PlainText);
    QCOMPARE(caixa->text(), texto);
    const auto entrada = caixaEntrada(nullptr, texto, QStringLiteral("Editar"), texto);
    // The only label of the input box must be the one with the question, so no other text escapes
    // the check.
    const QList<QLabel *> rotulos = entrada->findChildren<QLabel *>();
    QCOMPARE(rotulos.size(), 1);
    QCOMPARE(rotulos.first()->text(), texto);
    QCOMPARE(rotulos.first()->textFormat(), Qt::PlainText);
    QCOMPARE(entrada->textValue(), texto);
    QCOMPARE(entrada->windowTitle(), QStringLiteral("Editar"));
}

void tst_core::abrirArquivo_data()
{
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QString>("aberto");
    QTest::newRow("caminho") << "/tmp/Relatório de contatos.txt" << "file:///tmp/Relat%C3%B3rio%20de%20contatos.txt";
    // A relative name is resolved against the current folder, since a file address has to be
    // absolute.
    QTest::newRow("caminho relativo") << "contatos.html" << QUrl::fromLocalFile(QDir::current().absoluteFilePath("contatos.html")).toString(QUrl::FullyEncoded);
    // The colon belongs to the file name. What comes before it is not a scheme that the program
    // opens.
    QTest::newRow("nome com dois-pontos") << "/tmp/a:b.txt" << "file:///tmp/a:b.txt";
    QTest::newRow("e-mail") << "mailto:ana@exemplo.com" << "mailto:ana@exemplo.com";
    // Schemes do not depend on case; the address opened has it in lower case.
    QTest::newRow("e-mail em maiúsculas") << "MAILTO:ana@exemplo.com" << "mailto:ana@exemplo.com";
    QTest::newRow("página") << "https://exemplo.com/suporte.aspx" << "https://exemplo.com/suporte.aspx";
    QTest::newRow("página sem cifra") << "http://exemplo.com" << "http://exemplo.com";
    // A path that merely contains the name of another scheme is opened as the file it is.
    QTest::newRow("outro esquema é um arquivo") << "/tmp/javascript:alert(1)" << "file:///tmp/javascript:alert(1)";
}

void tst_core::abrirArquivo()
{
    QFETCH(QString, arquivo);
    QFETCH(QString, aberto);
    PlataformaFalsa plataforma;
    AbrirArquivo(arquivo, nullptr);
    QCOMPARE(plataforma.enderecos.size(), 1);
    QCOMPARE(plataforma.enderecos.first().toString(QUrl::FullyEncoded), aberto);
}

void tst_core::arquivoComum_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("esperado");
    QTest::newRow("comum") << "comum" << int(Arquivos::Abertura::Aberto);
    QTest::newRow("no limite") << "limite" << int(Arquivos::Abertura::Aberto);
    QTest::newRow("grande demais") << "grande" << int(Arquivos::Abertura::Grande);
    QTest::newRow("ligação a um comum") << "ligação" << int(Arquivos::Abertura::Aberto);
    QTest::newRow("fila sem escritor") << "fila" << int(Arquivos::Abertura::NaoComum);
    // The link itself could be opened, so the kind of file has to be judged by its target.
    QTest::newRow("ligação a uma fila") << "ligação à fila" << int(Arquivos::Abertura::NaoComum);
    QTest::newRow("pasta") << "pasta" << int(Arquivos::Abertura::NaoComum);
    QTest::newRow("dispositivo") << "dispositivo" << int(Arquivos::Abertura::NaoComum);
    QTest::newRow("inexistente") << "inexistente" << int(Arquivos::Abertura::NaoEncontrado);
    QTest::newRow("sem permissão") << "ilegível" << int(Arquivos::Abertura::Ilegivel);
}

void tst_core::arquivoComum()
{
    QFETCH(QString, caso);
    QFETCH(int, esperado);
    QTemporaryDir pasta;
    const QString comum = pasta.filePath(QStringLiteral("foto.png"));
    {
        QFile arquivo(comum);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        // Ten bytes, against which the limits are set: 10 is still accepted and 9 is one too few.
        arquivo.write("1234567890");
    }
    const QString fila = pasta.filePath(QStringLiteral("fila"));
    QCOMPARE(::mkfifo(QFile::encodeName(fila).constData(), 0600), 0);
    QString caminho = comum;
    qint64 limite = 10;
    std::optional<Ambiente::SemPrivilegios> comoUsuario;
    if (caso == QLatin1String("grande"))
        limite = 9;
    else if (caso == QStringLiteral("ligação") || caso == QStringLiteral("ligação à fila")) {
        caminho = pasta.filePath(QStringLiteral("ligação"));
        QVERIFY(QFile::link(caso == QStringLiteral("ligação") ? comum : fila, caminho));
    } else if (caso == QLatin1String("fila"))
        caminho = fila;
    else if (caso == QLatin1String("pasta"))
        caminho = pasta.path();
    else if (caso == QLatin1String("dispositivo"))
        caminho = QStringLiteral("/dev/zero");
    else if (caso == QLatin1String("inexistente"))
        caminho = pasta.filePath(QStringLiteral("nada.png"));
    else if (caso == QStringLiteral("ilegível")) {
        // Without any permission, and with the privileges given up below, the file exists but
        // cannot be read, which must be told apart from one that does not exist.
        QVERIFY(QFile::setPermissions(comum, {}));
        comoUsuario.emplace();
    }
    QFile arquivo;
    QCOMPARE(int(Arquivos::abrirComum(arquivo, caminho, limite)), esperado);
    // The QFile is open only after a success, so a caller that gets any other answer has nothing
    // to close or read.
    QCOMPARE(arquivo.isOpen(), esperado == int(Arquivos::Abertura::Aberto));
    if (arquivo.isOpen())
        QCOMPARE(arquivo.readAll(), QByteArray("1234567890"));
}

void tst_core::listaPeloTeclado()
{
    ListaTabela lista;
    QMenu menu;
    menu.addAction(QStringLiteral("Editar"));
    lista.definirColunas({{"A", 50, 0}});
    lista.definirMenu(&menu);
    // duploClique is also what Enter sends, so its listeners need not handle the keyboard
    // themselves.
    QSignalSpy duplo(&lista, &ListaTabela::duploClique);
    lista.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lista));

    // Nothing to act on: Enter does nothing.
    QTest::keyClick(&lista, Qt::Key_Return);
    QCOMPARE(duplo.size(), 0);

    LinhasLista linhas(1);
    linhas.adicionar({"a"});
    lista.definirLinhas(std::move(linhas));
    QTest::keyClick(&lista, Qt::Key_Return);
    QCOMPARE(duplo.size(), 1);

    // An event with the reason Keyboard, as the menu key sends it.
    QContextMenuEvent teclado(QContextMenuEvent::Keyboard, QPoint(1, 1), lista.viewport()->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(lista.viewport(), &teclado);
    // The menu need not be there when sendEvent returns, so the check waits for it.
    QTRY_VERIFY(menu.isVisible());
    menu.hide();
    // A context-menu event that comes from the mouse is not the right button's press.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(1, 1), lista.viewport()->mapToGlobal(QPoint(1, 1)));
    QApplication::sendEvent(lista.viewport(), &mouse);
    QVERIFY(!menu.isVisible());
}

void tst_core::seletorData()
{
    QWidget janela;
    auto *layout = new QHBoxLayout(&janela);
    auto *rotulo = new QLabel(QStringLiteral("Data de &nascimento:"));
    // Owned by the window once it is in the layout; the reference only spares the arrow in the
    // lines below.
    auto &seletor = *new SeletorData;
    // The label names its field through this link. The ampersand that marks the shortcut must not
    // be part of the name.
    rotulo->setBuddy(&seletor);
    layout->addWidget(rotulo);
    layout->addWidget(&seletor);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    // A screen reader announces the field by its label.
    QCOMPARE(seletor.campo()->accessibleName(), QStringLiteral("Data de nascimento:"));
    QVERIFY(seletor.vazio());
    QCOMPARE(seletor.texto(), QString());

    seletor.definirTexto(QStringLiteral("17/05/1980"));
    QCOMPARE(seletor.data(), QDate(1980, 5, 17));
    QCOMPARE(seletor.texto(), QStringLiteral("17/05/1980"));

    seletor.limpar();
    QVERIFY(seletor.vazio());
    // Only the eight digits are typed; the field puts in the slashes.
    QTest::keyClicks(seletor.campo(), QStringLiteral("01022026"));
    QCOMPARE(seletor.texto(), QStringLiteral("01/02/2026"));
    QCOMPARE(seletor.data(), QDate(2026, 2, 1));

    // Emptied from the keyboard.
    seletor.campo()->selectAll();
    QTest::keyClick(seletor.campo(), Qt::Key_Delete);
    QVERIFY(seletor.vazio());

    QSignalSpy entrou(&seletor, &SeletorData::focoEntrou);
    QSignalSpy saiu(&seletor, &SeletorData::focoSaiu);
    // A window of its own, so that the focus can leave the picker's window altogether.
    QLineEdit outro;
    outro.show();
    janela.activateWindow();
    seletor.setFocus();
    QTRY_COMPARE(entrou.size(), 1);
    outro.activateWindow();
    outro.setFocus();
    QTRY_COMPARE(saiu.size(), 1);
}

void tst_core::digitarData_data()
{
    // Keys: "<" left, ">" right, "^" home, "#" backspace, "~" delete, "V" pastes `colado`; any other is typed.
    QTest::addColumn<QString>("inicial");
    QTest::addColumn<QString>("colado");
    QTest::addColumn<QString>("teclas");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("só dígitos") << "" << "" << "25122026" << "25/12/2026";
    QTest::newRow("dígitos e barras") << "" << "" << "25/12/2026" << "25/12/2026";
    QTest::newRow("só a segunda barra") << "" << "" << "2512/2026" << "25/12/2026";
    QTest::newRow("colado com barras") << "" << "25/12/2026" << "V" << "25/12/2026";
    QTest::newRow("colado só dígitos") << "" << "25122026" << "V" << "25/12/2026";
    // After "25" the backspace is typed and then the slash: the date must still have exactly one
    // slash there.
    QTest::newRow("barra apagada e redigitada") << "" << "" << "25#/12/2026" << "25/12/2026";
    // Three backspaces take the month away again, and the rest is typed anew: day 25 stays and
    // "01/2027" follows.
    QTest::newRow("apagar até o dia") << "" << "" << "25/12###01/2027" << "25/01/2027";
    // Home, one to the right, delete the 5 and type 4: "25" becomes "24" while month and year keep
    // their places.
    QTest::newRow("dia trocado no meio") << "25/12/2026" << "" << "^>~4" << "24/12/2026";
    // Three steps to the right stand just after "25/"; two deletions take "12" away and "01" takes
    // its place. The digits of the year must not move up into the month.
    QTest::newRow("mês trocado no meio") << "25/12/2026" << "" << "^>>>~~01" << "25/01/2026";
    // Four backspaces from the end remove the year and stop right after the second slash.
    QTest::newRow("ano trocado no fim") << "25/12/2026" << "" << "####2027" << "25/12/2027";
}

void tst_core::digitarData()
{
    QFETCH(QString, inicial);
    QFETCH(QString, colado);
    QFETCH(QString, teclas);
    QFETCH(QString, esperado);
    SeletorData seletor;
    seletor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&seletor));
    seletor.definirTexto(inicial);
    QLineEdit *campo = seletor.campo();
    campo->setFocus();
    // At the end without selecting; otherwise the first key would replace the whole date.
    campo->end(false);
    QApplication::clipboard()->setText(colado);
    // Sends real key events one after another, so that the field corrects itself after each, as it
    // does when a person types.
    for (const QChar tecla : teclas) {
        switch (tecla.unicode()) {
        case '<': QTest::keyClick(campo, Qt::Key_Left); break;
        case '>': QTest::keyClick(campo, Qt::Key_Right); break;
        case '^': QTest::keyClick(campo, Qt::Key_Home); break;
        case '#': QTest::keyClick(campo, Qt::Key_Backspace); break;
        case '~': QTest::keyClick(campo, Qt::Key_Delete); break;
        case 'V': QTest::keyClick(campo, Qt::Key_V, Qt::ControlModifier); break;
        default: QTest::keyClicks(campo, QString(tecla));
        }
    }
    QCOMPARE(campo->text(), esperado);
    // The date must follow from the text in the field, and the last check makes sure that two
    // invalid dates do not count as equal.
    QCOMPARE(seletor.data(), Textos::lerDataTela(esperado));
    QVERIFY(seletor.data().isValid());
}

void tst_core::calendarioDoSeletor()
{
    PlataformaFalsa plataforma;
    SeletorData seletor;
    seletor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&seletor));
    seletor.findChild<QToolButton *>()->click();
    auto *calendario = seletor.findChild<QCalendarWidget *>();
    QVERIFY(calendario && calendario->isVisible());
    // An empty field opens on today, by the program's clock.
    QCOMPARE(calendario->selectedDate(), plataforma.relogio.date());
    // The signal is emitted as a click on that day would do; the calendar must write the date and
    // close by itself.
    emit calendario->clicked(QDate(2027, 1, 5));
    QCOMPARE(seletor.texto(), QStringLiteral("05/01/2027"));
    QVERIFY(!calendario->isVisible());
    // Reopened, it shows the chosen date.
    seletor.findChild<QToolButton *>()->click();
    QCOMPARE(calendario->selectedDate(), QDate(2027, 1, 5));
}

// Choosing a date in the calendar does not take the focus from the picker: the editors that leave
// the top while it has the focus must not come back on top meanwhile.
void tst_core::focoAtravesDoCalendario()
{
    PlataformaFalsa plataforma;
    QWidget janela;
    auto *seletor = new SeletorData(&janela);
    auto *outro = new QLineEdit(&janela);
    auto *layout = new QVBoxLayout(&janela);
    layout->addWidget(seletor);
    layout->addWidget(outro);
    janela.show();
    janela.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&janela));
    outro->setFocus();
    QTRY_VERIFY(outro->hasFocus());
    // Counted from here on, so that the focus changes while the window opened play no part.
    QSignalSpy entrou(seletor, &SeletorData::focoEntrou);
    QSignalSpy saiu(seletor, &SeletorData::focoSaiu);
    seletor->setFocus();
    QTRY_COMPARE(entrou.size(), 1);

    QTest::keyClick(seletor->campo(), Qt::Key_F4);
    auto *calendario = seletor->findChild<QCalendarWidget *>();
    QTRY_VERIFY(calendario->isVisible());
    // A date chosen with the keyboard. The calendar had the focus until now, and it must go back
    // to the field.
    emit calendario->activated(QDate(2027, 1, 5));
    QTRY_VERIFY(seletor->campo()->hasFocus());
    // Neither left nor entered meanwhile: to the listeners, field and calendar are one picker.
    QCOMPARE(saiu.size(), 0);
    QCOMPARE(entrou.size(), 1);

    // Leaving for another field still counts as leaving, so the signals were not simply switched
    // off by the calendar.
    outro->setFocus();
    QTRY_COMPARE(saiu.size(), 1);
    seletor->setFocus();
    QTRY_COMPARE(entrou.size(), 2);
}

void tst_core::noTopo()
{
    QWidget janela;
    janela.setGeometry(100, 100, 300, 200);
    janela.show();
    QVERIFY(QTest::qWaitForWindowExposed(&janela));
    const QRect antes = janela.geometry();

    NoTopo(QStringLiteral("ativo"), &janela);
    QVERIFY(janela.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Checked on the native window as well as on the widget, since it is the native one that the
    // desktop keeps on top.
    QVERIFY(janela.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a widget whose window flags are changed, and showing it again could move it. Both
    // are checked after each change.
    QVERIFY(janela.isVisible());
    QCOMPARE(janela.geometry(), antes);

    NoTopo(QStringLiteral("Desativo"), &janela); // exact comparison: does nothing
    QVERIFY(janela.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    NoTopo(QStringLiteral("desativo"), &janela);
    QVERIFY(!janela.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(janela.isVisible());
    QCOMPARE(janela.geometry(), antes);
}

void tst_core::filtroDeArquivos()
{
    QCOMPARE(filtroQt(QStringLiteral("Arquivos de imagens|*.bmp;*.jpg;*.gif")),
             QStringLiteral("Arquivos de imagens (*.bmp *.jpg *.gif)"));
    // Names and patterns alternate between the bars, so four parts make two filters.
    QCOMPARE(filtroQt(QStringLiteral("Texto|*.txt|Tudo|*.*")), QStringLiteral("Texto (*.txt);;Tudo (*.*)"));
}

namespace {

// Finds a control of the open network window by its object name; the type has to fit as well. The
// caller chooses the type, so a renamed control gives null and the test crashes at that place.
template <class T>
T *controleRede(const char *nome)
{
    return aberta<frmrede>()->findChild<T *>(QString::fromLatin1(nome));
}

void clicarRede(const char *nome)
{
    QTest::mouseClick(controleRede<QAbstractButton>(nome), Qt::LeftButton);
}

// A database of ours at `caminho` holding one group, so that a load shows which file it opened.
void criarBanco(const QString &caminho, const QString &senha, const QString &grupo)
{
    // The braces below end the query before the connection is removed, as in criarBancoComContato.
    QVERIFY(Banco::abrir(QStringLiteral("criar"), caminho, senha, true).isEmpty());
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("criar")));
        q.prepare(QStringLiteral("INSERT INTO grupo (nome) VALUES (?)"));
        q.addBindValue(grupo);
        QVERIFY(q.exec());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("criar"));
}

// Whether this process still holds the file open, as a connection that was not let go does.
bool arquivoAberto(const QString &caminho)
{
    // Compared with the links resolved, as the system lists open files by their real path. A file
    // that does not exist gives an empty path, so callers check for that first.
    const QString alvo = QFileInfo(caminho).canonicalFilePath();
    const QDir descritores(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : descritores.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (QFileInfo(descritores.filePath(fd)).symLinkTarget() == alvo)
            return true;
    return false;
}

} // namespace

// Opens the window with no settings stored: it shows the local file with its fields switched off,
// and it stores the two values that mean local.
void tst_core::redePrimeiraAbertura()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    frmrede *janela = mostrar<frmrede>();
    QCOMPARE(janela->windowTitle(), QStringLiteral("Trabalhar em rede"));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!janela->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    // Equal limits fix the size of the window.
    QCOMPARE(janela->minimumSize(), janela->maximumSize());
    QVERIFY(!controleRede<QCheckBox>("chkrede")->isChecked());
    auto *caminho = controleRede<QLineEdit>("txtbd");
    QCOMPARE(caminho->text(), Banco::caminhoLocal());
    QVERIFY(caminho->isReadOnly());
    QVERIFY(!caminho->isEnabled());
    QVERIFY(!controleRede<QPushButton>("cmdlocal")->isEnabled());
    QCOMPARE(controleRede<QPushButton>("cmdlocal")->text(), QStringLiteral(". . ."));
    QCOMPARE(controleRede<QPushButton>("cmdtestabd")->text(), QStringLiteral("Testar local"));
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("0"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
    // The window loads no data: no connection, no database file yet.
    QVERIFY(!QFile::exists(Banco::caminhoLocal()));
    QVERIFY(plataforma.mensagens.isEmpty());

    // Testing the local database finds it as the first load would, creating it.
    clicarRede("cmdtestabd");
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].texto, QStringLiteral("Teste relizado com sucesso!"));
    QVERIFY(QFile::exists(Banco::caminhoLocal()));
    // The trial uses a connection of its own, so the shared one stays closed.
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
}

// Follows one person through the window: tick, choose a file, cancel a second choice, untick.
// After each step the controls and the stored settings must agree.
void tst_core::redeMarcarEscolherEDesmarcar()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString rede = pasta.filePath(QStringLiteral("rede.mdb"));
    mostrar<frmrede>();
    auto *caminho = controleRede<QLineEdit>("txtbd");

    // Ticked without choosing a file: the local file, now by its full path, still opens.
    clicarRede("chkrede");
    QVERIFY(controleRede<QCheckBox>("chkrede")->isChecked());
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("1"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), Banco::caminhoLocal());
    QVERIFY(caminho->isEnabled() && controleRede<QPushButton>("cmdlocal")->isEnabled());
    // The stored path is now that of the local file instead of "SemRede", and an opening must
    // accept it.
    ConectarBanco();
    QVERIFY(Conexao().isOpen());
    QVERIFY(plataforma.mensagens.isEmpty());

    plataforma.textos.enqueue(rede);
    clicarRede("cmdlocal");
    QCOMPARE(plataforma.dialogos.size(), 1);
    QCOMPARE(plataforma.dialogos[0].tipo, QStringLiteral("abrir"));
    QCOMPARE(plataforma.dialogos[0].titulo, QStringLiteral("Abrir Banco de dados em rede"));
    QCOMPARE(filtroQt(plataforma.dialogos[0].texto), QStringLiteral("Arquivos de Banco de dados do software (*.mdb)"));
    QCOMPARE(caminho->text(), rede);
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), rede);

    // Cancelled: nothing changes.
    clicarRede("cmdlocal");
    QCOMPARE(plataforma.dialogos.size(), 2);
    QCOMPARE(caminho->text(), rede);
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), rede);

    clicarRede("chkrede");
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("0"));
    // Unticking forgets the chosen file; it has to be chosen again the next time.
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
    QCOMPARE(caminho->text(), Banco::caminhoLocal());
    QVERIFY(!caminho->isEnabled() && !controleRede<QPushButton>("cmdlocal")->isEnabled());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::redeAoAbrir_data()
{
    QTest::addColumn<QString>("emRede");
    QTest::addColumn<QString>("redeLocal");
    QTest::addColumn<bool>("marcada");
    QTest::addColumn<QString>("mostrado"); // "" for the local file
    QTest::addColumn<QString>("redeLocalDepois");
    QTest::newRow("rede com arquivo") << "1" << "/srv/agenda/dados.mdb" << true << "/srv/agenda/dados.mdb"
                                      << "/srv/agenda/dados.mdb";
    // Ticked but with no file chosen: the field shows the local file, while the stored value stays
    // "SemRede".
    QTest::newRow("rede sem arquivo escolhido") << "1" << "SemRede" << true << "" << "SemRede";
    // With the network off, a path left over in the settings counts for nothing, and opening the
    // window clears it.
    QTest::newRow("local com um caminho antigo") << "0" << "/srv/agenda/dados.mdb" << false << "" << "SemRede";
    // Only a number can switch the network on. The word is taken as off and replaced by "0".
    QTest::newRow("valor que não é número") << "sim" << "/srv/agenda/dados.mdb" << false << "" << "SemRede";
}

void tst_core::redeAoAbrir()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    QFETCH(QString, emRede);
    QFETCH(QString, redeLocal);
    QFETCH(bool, marcada);
    QFETCH(QString, mostrado);
    QFETCH(QString, redeLocalDepois);
    PlataformaFalsa plataforma;
    Configuracoes::gravar(Configuracoes::EmRede, emRede);
    Configuracoes::gravar(Configuracoes::RedeLocal, redeLocal);
    mostrar<frmrede>();
    QCOMPARE(controleRede<QCheckBox>("chkrede")->isChecked(), marcada);
    QCOMPARE(controleRede<QLineEdit>("txtbd")->text(), mostrado.isEmpty() ? Banco::caminhoLocal() : mostrado);
    QCOMPARE(controleRede<QLineEdit>("txtbd")->isEnabled(), marcada);
    QCOMPARE(controleRede<QPushButton>("cmdlocal")->isEnabled(), marcada);
    // Opening a ticked window keeps the stored path.
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), marcada ? emRede : QStringLiteral("0"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), redeLocalDepois);
}

void tst_core::redeTestar_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<bool>("sucesso");
    QTest::newRow("arquivo ausente") << "ausente" << false;
    QTest::newRow("arquivo de texto") << "texto" << false;
    QTest::newRow("outra senha") << "senha" << false;
    QTest::newRow("banco do programa") << "bom" << true;
    QTest::newRow("banco com a senha configurada") << "senha configurada" << true;
}

// Puts a file of each kind at the configured path, presses the button and compares the message. A
// trial must not change anything: no settings, no connection left, no file made or altered.
void tst_core::redeTestar()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    QFETCH(QString, caso);
    QFETCH(bool, sucesso);
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("rede.mdb"));
    const QByteArray texto = "não sou um banco de dados\n";
    if (caso == QLatin1String("texto")) {
        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(texto);
    } else if (caso == QLatin1String("senha")) {
        criarBanco(caminho, QStringLiteral("outra senha"), QStringLiteral("Equipe"));
    } else if (caso == QLatin1String("senha configurada")) {
        criarBanco(caminho, QStringLiteral("outra senha"), QStringLiteral("Equipe"));
        // The same file as in the row that fails, but with its password configured: the trial goes
        // by the configured password.
        Configuracoes::gravar(Configuracoes::SenhaBanco, QStringLiteral("outra senha"));
    } else if (caso == QLatin1String("bom")) {
        criarBanco(caminho, Configuracoes::SenhaPadrao, QStringLiteral("Equipe"));
    }
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
    mostrar<frmrede>();
    // The names of the connections before the trial; the same list afterwards shows that its own
    // was removed.
    const QStringList conexoes = QSqlDatabase::connectionNames();

    clicarRede("cmdtestabd");
    QCOMPARE(plataforma.mensagens.size(), 1);
    const auto &m = plataforma.mensagens[0];
    if (sucesso) {
        QCOMPARE(m.texto, QStringLiteral("Teste relizado com sucesso!"));
        QCOMPARE(m.titulo, QStringLiteral("Teste de banco de dados"));
        QCOMPARE(m.icone, QMessageBox::Information);
    } else {
        QCOMPARE(m.texto, QStringLiteral("Não foi possível conectar-se ao banco de dados da rede!"));
        QCOMPARE(m.titulo, QStringLiteral("Erro"));
        QCOMPARE(m.icone, QMessageBox::Critical);
    }
    QCOMPARE(m.botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    // The test connection is let go, so the file is not left open; the shared one and the settings are
    // untouched.
    QCOMPARE(QSqlDatabase::connectionNames(), conexoes);
    // An absent file has no real path to look for among the open ones.
    if (QFile::exists(caminho))
        QVERIFY(!arquivoAberto(caminho));
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("1"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), caminho);
    if (caso == QLatin1String("ausente")) {
        // SQLite can create a file that it is asked to open, so the trial has to open without that
        // right.
        QVERIFY(!QFile::exists(caminho));
    } else if (caso == QLatin1String("texto")) {
        QFile arquivo(caminho);
        QVERIFY(arquivo.open(QIODevice::ReadOnly));
        QCOMPARE(arquivo.readAll(), texto);
    }
}

void tst_core::redeProximaCargaUsaAEscolha()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString rede = pasta.filePath(QStringLiteral("rede.mdb"));
    // The two files hold different groups, "Equipe" in the network and "Casa" in the local one, so
    // a query tells which of them is open.
    criarBanco(rede, Configuracoes::SenhaPadrao, QStringLiteral("Equipe"));
    Ambiente::executar(QStringLiteral("INSERT INTO grupo (nome) VALUES ('Casa')"));
    const QString consulta = QStringLiteral("select nome from grupo");

    mostrar<frmrede>();
    clicarRede("chkrede");
    plataforma.textos.enqueue(rede);
    clicarRede("cmdlocal");
    // Nothing is loaded by the choice itself; the next opening is what follows it.
    ConectarBanco();
    QCOMPARE(nomes(consulta), QStringList({"Equipe"}));

    clicarRede("chkrede");
    ConectarBanco();
    QCOMPARE(nomes(consulta), QStringList({"Casa"}));

    // A chosen file that is gone by the next load: the settings go back to the local file.
    clicarRede("chkrede");
    plataforma.textos.enqueue(rede);
    clicarRede("cmdlocal");
    // Removed after it was chosen. The connection to it is no longer the current one, as the local
    // file was opened in between.
    QVERIFY(QFile::remove(rede));
    ConectarBanco();
    QCOMPARE(plataforma.mensagens.size(), 1);
    QVERIFY(plataforma.mensagens[0].texto.endsWith(
        QStringLiteral(" o banco de dados foi definido como local, reinicie o software.")));
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("0"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
    // After the failure the settings name the local file, so this opening finds its group again
    // and must not create the removed one anew.
    ConectarBanco();
    QCOMPARE(nomes(consulta), QStringList({"Casa"}));
    QVERIFY(!QFile::exists(rede));
}

namespace {

// The object names of the controls that describe the server, so that they can be checked together.
const char *const CamposServidor[] = {"txtservidor", "spnporta", "txtbanco",  "txtusuario",      "txtsenha",
                                      "cmbtls",      "txtca",    "cmdca",     "cmdtestaservidor"};

// The lines of the password file, or why it cannot be read.
QStringList linhasDoArquivo(const QString &caminho)
{
    QFile arquivo(caminho);
    // The reason takes the place of the lines, so a failed comparison prints it.
    if (!arquivo.open(QIODevice::ReadOnly))
        return {QStringLiteral("(cannot read: %1)").arg(arquivo.errorString())};
    QStringList linhas = QString::fromUtf8(arquivo.readAll()).split(u'\n');
    // Each line ends in a line break, which leaves an empty piece after the last one. Splitting
    // gives at least one piece, so there is a last one even for an empty file.
    if (linhas.constLast().isEmpty())
        linhas.removeLast();
    return linhas;
}

unsigned modoDoArquivo(const QString &caminho)
{
    struct stat estado;
    // Only the permission bits, without the type of the file; 0 when there is no such file, which
    // no check here expects.
    return ::stat(QFile::encodeName(caminho).constData(), &estado) == 0 ? estado.st_mode & 07777 : 0;
}

void escreverArquivo(const QString &caminho, const QStringList &linhas)
{
    QFile arquivo(caminho);
    QVERIFY(arquivo.open(QIODevice::WriteOnly));
    for (const QString &linha : linhas)
        arquivo.write(linha.toUtf8() + '\n');
}

// The password file at `caminho` for the rest of the test.
auto usarArquivoDeSenhas(const QString &caminho)
{
    // PGPASSFILE is the variable by which libpq finds its password file. The result must be kept
    // in a variable: dropped, it would unset it again at once.
    qputenv("PGPASSFILE", QFile::encodeName(caminho));
    return qScopeGuard([] { qunsetenv("PGPASSFILE"); });
}

// Closed while the test's platform still answers, since closing may keep a password and say so.
auto fecharRedeNoFim()
{
    return qScopeGuard([] {
        // The window may have been closed by the test already, in which case there is nothing to
        // do.
        if (frmrede *janela = aberta<frmrede>())
            janela->close();
    });
}

} // namespace

// With nothing stored, the server's controls are switched off and show libpq's usual values, and
// opening the window stores nothing about a server.
void tst_core::redeServidorPrimeiraAbertura()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    mostrar<frmrede>();
    auto *servidor = controleRede<QCheckBox>("chkservidor");
    QCOMPARE(servidor->text(), QStringLiteral("Servidor de banco de dados"));
    QVERIFY(!servidor->isChecked());
    for (const char *campo : CamposServidor)
        QVERIFY2(!controleRede<QWidget>(campo)->isEnabled(), campo);
    QCOMPARE(controleRede<QSpinBox>("spnporta")->value(), 5432);
    auto *modo = controleRede<QComboBox>("cmbtls");
    QStringList modos;
    // The data of each entry is libpq's own word for the mode, whatever the list shows, from no
    // encryption to a fully verified server.
    for (int i = 0; i < modo->count(); ++i)
        modos << modo->itemData(i).toString();
    QCOMPARE(modos, QStringList({"disable", "allow", "prefer", "require", "verify-ca", "verify-full"}));
    QCOMPARE(modo->currentData().toString(), QStringLiteral("prefer"));
    QCOMPARE(controleRede<QLineEdit>("txtsenha")->echoMode(), QLineEdit::Password);
    QCOMPARE(controleRede<QPushButton>("cmdtestaservidor")->text(), QStringLiteral("Testar servidor"));

    // Opening writes nothing of the server, and keeps no password anywhere.
    QSettings configuracoes(Configuracoes::Aplicacao, Configuracoes::Aplicacao);
    configuracoes.beginGroup(Configuracoes::Secao);
    // Exactly two keys: those of the file in the network. Any key of the server would mean that
    // merely looking had changed the settings.
    QCOMPARE(configuracoes.childKeys(), QStringList({Configuracoes::EmRede, Configuracoes::RedeLocal}));
    QVERIFY(!ServidorConfigurado::escolhido());
    QVERIFY(!QFile::exists(ServidorConfigurado::arquivoDeSenhas()));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::redeServidorOuArquivo()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString rede = pasta.filePath(QStringLiteral("rede.mdb"));
    mostrar<frmrede>();
    auto *servidor = controleRede<QCheckBox>("chkservidor");
    auto *arquivo = controleRede<QCheckBox>("chkrede");
    // Whether all the fields that do not depend on the mode are on, or all off. The certificate's
    // two controls are left out, as they also depend on the mode.
    const auto camposDoServidor = [](bool ligados) {
        for (const char *campo : {"txtservidor", "spnporta", "txtbanco", "txtusuario", "txtsenha", "cmbtls",
                                  "cmdtestaservidor"})
            if (controleRede<QWidget>(campo)->isEnabled() != ligados)
                return false;
        return true;
    };

    clicarRede("chkservidor");
    QVERIFY(servidor->isChecked() && !arquivo->isChecked());
    QCOMPARE(lerConfiguracao(Configuracoes::BancoServidor), QStringLiteral("1"));
    QVERIFY(ServidorConfigurado::escolhido());
    // The server is on and the shared file is off; the two settings must not be on together, or it
    // would be unclear which database to open.
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("0"));
    QVERIFY(camposDoServidor(true));
    // The authority's file counts only where the server's certificate is verified.
    QVERIFY(!controleRede<QLineEdit>("txtca")->isEnabled());

    // The shared file unticks the server, and the other way round.
    clicarRede("chkrede");
    QVERIFY(arquivo->isChecked() && !servidor->isChecked());
    QCOMPARE(lerConfiguracao(Configuracoes::BancoServidor), QStringLiteral("0"));
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("1"));
    QVERIFY(camposDoServidor(false));
    plataforma.textos.enqueue(rede);
    clicarRede("cmdlocal");
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), rede);

    clicarRede("chkservidor");
    QVERIFY(servidor->isChecked() && !arquivo->isChecked());
    QCOMPARE(lerConfiguracao(Configuracoes::BancoServidor), QStringLiteral("1"));
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), QStringLiteral("0"));
    // Going over to the server forgets the shared file, just as unticking it does.
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
    QCOMPARE(controleRede<QLineEdit>("txtbd")->text(), Banco::caminhoLocal());
    QVERIFY(!controleRede<QLineEdit>("txtbd")->isEnabled());

    // Neither: the local file.
    clicarRede("chkservidor");
    QVERIFY(!servidor->isChecked() && !arquivo->isChecked());
    QCOMPARE(lerConfiguracao(Configuracoes::BancoServidor), QStringLiteral("0"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), QStringLiteral("SemRede"));
    QVERIFY(camposDoServidor(false));
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::redeServidorAoAbrir_data()
{
    QTest::addColumn<QString>("bancoServidor");
    QTest::addColumn<QString>("emRede");
    QTest::addColumn<bool>("servidorMarcado");
    QTest::addColumn<bool>("arquivoMarcado");
    QTest::addColumn<QString>("redeLocalDepois");
    const QString rede = QStringLiteral("/srv/agenda/dados.mdb");
    QTest::newRow("servidor") << "1" << "0" << true << false << "SemRede";
    // With both switched on in the settings, the server wins, and the window puts the file's
    // switch and path in order.
    QTest::newRow("servidor e arquivo") << "1" << "1" << true << false << "SemRede";
    QTest::newRow("arquivo") << "0" << "1" << false << true << rede;
    // For the server only "1" counts; any other text means no.
    QTest::newRow("valor que não é 1") << "sim" << "0" << false << false << "SemRede";
}

void tst_core::redeServidorAoAbrir()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    QFETCH(QString, bancoServidor);
    QFETCH(QString, emRede);
    QFETCH(bool, servidorMarcado);
    QFETCH(bool, arquivoMarcado);
    QFETCH(QString, redeLocalDepois);
    PlataformaFalsa plataforma;
    Configuracoes::gravar(Configuracoes::BancoServidor, bancoServidor);
    Configuracoes::gravar(Configuracoes::EmRede, emRede);
    Configuracoes::gravar(Configuracoes::RedeLocal, QStringLiteral("/srv/agenda/dados.mdb"));
    mostrar<frmrede>();
    QCOMPARE(controleRede<QCheckBox>("chkservidor")->isChecked(), servidorMarcado);
    QCOMPARE(controleRede<QCheckBox>("chkrede")->isChecked(), arquivoMarcado);
    QCOMPARE(controleRede<QLineEdit>("txtservidor")->isEnabled(), servidorMarcado);
    // The stored text stays as it was, even where it does not count: the window writes this
    // setting when the person changes it.
    QCOMPARE(lerConfiguracao(Configuracoes::BancoServidor), bancoServidor);
    QCOMPARE(lerConfiguracao(Configuracoes::EmRede), arquivoMarcado ? emRede : QStringLiteral("0"));
    QCOMPARE(lerConfiguracao(Configuracoes::RedeLocal), redeLocalDepois);
}

// Types a server into the window and follows each field into the settings, through
// ServidorConfigurado::ler and back into a window opened anew.
void tst_core::redeServidorCampos()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    mostrar<frmrede>();
    clicarRede("chkservidor");
    Banco::Servidor servidor = servidorDoEscritorio();
    // Values unlike the defaults, so that a field which was not stored cannot pass unnoticed.
    servidor.porta = 6543;
    servidor.usuario = QStringLiteral("recepção");
    servidor.modoTls = QStringLiteral("verify-full");
    servidor.arquivoCa = QStringLiteral("/etc/ssl/escritorio.crt");
    digitarServidor(servidor);
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorEndereco), servidor.endereco);
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorPorta), QStringLiteral("6543"));
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorBanco), servidor.banco);
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorUsuario), servidor.usuario);
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorTls), servidor.modoTls);
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorCa), servidor.arquivoCa);

    auto *modo = controleRede<QComboBox>("cmbtls");
    // In this mode the certificate is not verified, so the file of the authority is of no use and
    // its controls go off. The next mode verifies it and they come back.
    modo->setCurrentIndex(modo->findData(QStringLiteral("require")));
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorTls), QStringLiteral("require"));
    QVERIFY(!controleRede<QLineEdit>("txtca")->isEnabled() && !controleRede<QPushButton>("cmdca")->isEnabled());
    modo->setCurrentIndex(modo->findData(QStringLiteral("verify-ca")));
    QVERIFY(controleRede<QLineEdit>("txtca")->isEnabled() && controleRede<QPushButton>("cmdca")->isEnabled());

    const QString ca = QStringLiteral("/home/recepcao/autoridade.pem");
    plataforma.textos.enqueue(ca);
    clicarRede("cmdca");
    QCOMPARE(plataforma.dialogos.size(), 1);
    QCOMPARE(plataforma.dialogos[0].tipo, QStringLiteral("abrir"));
    // The dialog starts from the file chosen so far.
    QCOMPARE(plataforma.dialogos[0].proposto, servidor.arquivoCa);
    QCOMPARE(filtroQt(plataforma.dialogos[0].texto),
             QStringLiteral("Certificados (*.crt *.pem);;Todos os arquivos (*)"));
    QCOMPARE(controleRede<QLineEdit>("txtca")->text(), ca);
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorCa), ca);
    // Cancelled: nothing changes.
    clicarRede("cmdca");
    QCOMPARE(lerConfiguracao(Configuracoes::ServidorCa), ca);

    servidor.modoTls = QStringLiteral("verify-ca");
    servidor.arquivoCa = ca;
    // The expected server is brought up to date by hand first, since mode and certificate were
    // changed in the window after the typing.
    const Banco::Servidor lido = ServidorConfigurado::ler();
    QCOMPARE(lido.endereco, servidor.endereco);
    QCOMPARE(lido.porta, servidor.porta);
    QCOMPARE(lido.banco, servidor.banco);
    QCOMPARE(lido.usuario, servidor.usuario);
    QCOMPARE(lido.modoTls, servidor.modoTls);
    QCOMPARE(lido.arquivoCa, servidor.arquivoCa);

    // The next opening shows what was stored.
    aberta<frmrede>()->close();
    // A closed window is deleted later through the event loop. Sending those events now makes sure
    // that the next one is a new window that reads the settings.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    mostrar<frmrede>();
    QVERIFY(controleRede<QCheckBox>("chkservidor")->isChecked());
    QCOMPARE(controleRede<QLineEdit>("txtservidor")->text(), servidor.endereco);
    QCOMPARE(controleRede<QSpinBox>("spnporta")->value(), servidor.porta);
    QCOMPARE(controleRede<QLineEdit>("txtbanco")->text(), servidor.banco);
    QCOMPARE(controleRede<QLineEdit>("txtusuario")->text(), servidor.usuario);
    QCOMPARE(controleRede<QComboBox>("cmbtls")->currentData().toString(), servidor.modoTls);
    QCOMPARE(controleRede<QLineEdit>("txtca")->text(), ca);
    QVERIFY(controleRede<QLineEdit>("txtca")->isEnabled());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::redeServidorTestar_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("falha"); // "" for a success, else a part of the message
    QTest::newRow("senha certa") << "certa" << "";
    QTest::newRow("senha errada") << "errada" << "usuário ou senha incorretos";
    QTest::newRow("banco que não existe") << "sem banco" << "o banco de dados não existe no servidor";
    QTest::newRow("autoridade do servidor") << "autoridade" << "";
    // The mode verifies the certificate and the authority given did not sign it, so the connection
    // must fail although the password is right.
    QTest::newRow("autoridade alheia") << "alheia" << "a conexão segura com o servidor foi recusada";
}

void tst_core::redeServidorTestar()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    QFETCH(QString, caso);
    QFETCH(QString, falha);
    // Starts the server if no case did so before; when that is impossible, the test fails with the
    // server's own reason.
    QVERIFY2(pg().falha().isEmpty(), qPrintable(pg().falha()));
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    // A password file of its own, kept until the end of the test, so that the one of the person
    // running it is not touched.
    const auto arquivoDeSenhas = usarArquivoDeSenhas(pasta.filePath(QStringLiteral("senhas")));
    Banco::Servidor servidor = pg().servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono);
    if (caso == QLatin1String("errada"))
        servidor.senha = QStringLiteral("errada-ção");
    else if (caso == QLatin1String("sem banco"))
        servidor.banco = QStringLiteral("banco_que_falta");
    // Both rows verify the server against an authority; only the file of the authority differs, so
    // it alone decides between success and refusal.
    if (caso == QLatin1String("autoridade") || caso == QLatin1String("alheia")) {
        servidor.modoTls = QStringLiteral("verify-ca");
        servidor.arquivoCa = caso == QLatin1String("autoridade") ? pg().certificado() : pg().certificadoAlheio();
    }
    mostrar<frmrede>();
    const auto fechar = fecharRedeNoFim();
    clicarRede("chkservidor");
    digitarServidor(servidor);
    // Without a keyring the typed password went to the password file, which was told.
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].icone, QMessageBox::Warning);
    // Taken after the typing and before the trial, to be compared with the list after it.
    const QStringList conexoes = QSqlDatabase::connectionNames();

    clicarRede("cmdtestaservidor");
    QCOMPARE(plataforma.mensagens.size(), 2);
    const auto &m = plataforma.mensagens[1];
    if (falha.isEmpty()) {
        QCOMPARE(m.texto, QStringLiteral("Teste relizado com sucesso!"));
        QCOMPARE(m.titulo, QStringLiteral("Teste de banco de dados"));
        QCOMPARE(m.icone, QMessageBox::Information);
    } else {
        QVERIFY2(m.texto.startsWith(QStringLiteral("Não foi possível conectar-se ao servidor de banco de dados: "))
                     && m.texto.contains(falha),
                 qPrintable(m.texto));
        QCOMPARE(m.titulo, QStringLiteral("Erro"));
        QCOMPARE(m.icone, QMessageBox::Critical);
    }
    QCOMPARE(m.botoes, QMessageBox::StandardButtons(QMessageBox::Ok));
    // Goes through the messages of the whole case, the warning about the password file included:
    // the password may appear in none of them.
    for (const auto &mensagem : std::as_const(plataforma.mensagens))
        QVERIFY2(!mensagem.texto.contains(servidor.senha), qPrintable(mensagem.texto));
    QVERIFY(!nasConfiguracoes(servidor.senha));
    // The test's connection is let go; the shared one and the choice are untouched.
    QCOMPARE(QSqlDatabase::connectionNames(), conexoes);
    QVERIFY(!Conexao().isOpen());
    QCOMPARE(lerConfiguracao(Configuracoes::BancoServidor), QStringLiteral("1"));
}

// Null means that nothing is stored, which is not the same as storing an empty text.
void tst_core::servidorConfigurado_data()
{
    QTest::addColumn<QString>("porta"); // as stored; a null text for none
    QTest::addColumn<int>("portaLida");
    QTest::addColumn<QString>("modo");
    QTest::addColumn<QString>("modoLido");
    QTest::newRow("nada guardado") << QString() << 5432 << QString() << "prefer";
    QTest::newRow("porta e modo guardados") << "6543" << 6543 << "verify-full" << "verify-full";
    QTest::newRow("porta que não é número") << "cinco" << 5432 << "require" << "require";
    // Port numbers end at 65535, so 70000 counts as no port and the usual one is taken.
    QTest::newRow("porta fora da faixa") << "70000" << 5432 << "disable" << "disable";
}

// Writes the settings directly, without the window, and reads them back as a server. What is
// absent or unusable falls back to libpq's port and mode.
void tst_core::servidorConfigurado()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    QFETCH(QString, porta);
    QFETCH(int, portaLida);
    QFETCH(QString, modo);
    QFETCH(QString, modoLido);
    QTemporaryDir pasta;
    const auto arquivoDeSenhas = usarArquivoDeSenhas(pasta.filePath(QStringLiteral("senhas")));
    const Banco::Servidor guardado = servidorDoEscritorio();
    Configuracoes::gravar(Configuracoes::ServidorEndereco, guardado.endereco);
    Configuracoes::gravar(Configuracoes::ServidorBanco, guardado.banco);
    Configuracoes::gravar(Configuracoes::ServidorUsuario, guardado.usuario);
    Configuracoes::gravar(Configuracoes::ServidorCa, QStringLiteral("/etc/ssl/escritorio.crt"));
    if (!porta.isNull())
        Configuracoes::gravar(Configuracoes::ServidorPorta, porta);
    if (!modo.isNull())
        Configuracoes::gravar(Configuracoes::ServidorTls, modo);
    // The password file is libpq's to read, not the settings'.
    escreverArquivo(pasta.filePath(QStringLiteral("senhas")), {QStringLiteral("*:*:*:*:do-arquivo")});

    const Banco::Servidor lido = ServidorConfigurado::ler();
    QCOMPARE(lido.endereco, guardado.endereco);
    QCOMPARE(lido.porta, portaLida);
    QCOMPARE(lido.banco, guardado.banco);
    QCOMPARE(lido.usuario, guardado.usuario);
    QCOMPARE(lido.modoTls, modoLido);
    QCOMPARE(lido.arquivoCa, QStringLiteral("/etc/ssl/escritorio.crt"));
    // The file has a line that fits any server, yet the password stays empty: it is left for libpq
    // to find when it connects.
    QCOMPARE(lido.senha, QString());
}

// A database given for this run hides the stored server. The window shows the given file as a
// shared one, and the stored choice must come out of it unchanged.
void tst_core::servidorSobBancoDaExecucao()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString daExecucao = pasta.filePath(QStringLiteral("copia.mdb"));
    Ambiente::criarBanco(daExecucao);
    Configuracoes::gravar(Configuracoes::BancoServidor, QStringLiteral("1"));
    QVERIFY(ServidorConfigurado::escolhido());

    Configuracoes::sobreporBanco(daExecucao);
    QVERIFY(!ServidorConfigurado::escolhido());
    // The window shows this run's file; the stored choice waits for the next start.
    mostrar<frmrede>();
    QVERIFY(!controleRede<QCheckBox>("chkservidor")->isChecked());
    QVERIFY(controleRede<QCheckBox>("chkrede")->isChecked());
    QCOMPARE(controleRede<QLineEdit>("txtbd")->text(), daExecucao);
    QCOMPARE(lerConfiguracao(Configuracoes::BancoServidor), QStringLiteral("1"));

    Configuracoes::sobreporBanco({});
    // As soon as the override is gone the server counts again, without anything having been stored
    // anew.
    QVERIFY(ServidorConfigurado::escolhido());
    QVERIFY(plataforma.mensagens.isEmpty());
}

void tst_core::senhaSemChaveiro_data()
{
    QTest::addColumn<Banco::Servidor>("servidor");
    QTest::addColumn<bool>("arquivoProprio"); // $PGPASSFILE, else ~/.pgpass
    QTest::addColumn<QString>("inicio");      // the line's four fields as libpq reads them
    QTest::addColumn<QString>("senhaEscrita");
    QTest::newRow("simples") << servidorDoEscritorio(QStringLiteral("s3nha")) << true
                             << "agenda.escritorio:5432:agenda:recepcao:" << "s3nha";
    // A password with a backslash and a colon, and below an address, a database and a user with
    // the same characters, as these have a meaning in the file.
    Banco::Servidor escapes = servidorDoEscritorio(QStringLiteral("x\\y:z"));
    escapes.endereco = QStringLiteral("fe80::1");
    escapes.porta = 6543;
    escapes.banco = QStringLiteral("a\\genda");
    escapes.usuario = QStringLiteral("re:cep");
    // The file separates its fields by colons, so a colon inside one is written "\:" and a
    // backslash "\\": "fe80::1" becomes "fe80\:\:1".
    QTest::newRow("dois-pontos e barras") << escapes << true << "fe80\\:\\:1:6543:a\\\\genda:re\\:cep:"
                                          << "x\\\\y\\:z";
    Banco::Servidor acentos = servidorDoEscritorio(QStringLiteral("ção-ñ"));
    acentos.usuario = QStringLiteral("joão");
    QTest::newRow("acentos") << acentos << true << "agenda.escritorio:5432:agenda:joão:" << "ção-ñ";
    Banco::Servidor semEndereco = servidorDoEscritorio(QStringLiteral("s3nha-local"));
    semEndereco.endereco.clear();
    // Without an address libpq connects through the local socket, and looks that up in the file as
    // "localhost".
    QTest::newRow("sem servidor: o soquete local") << semEndereco << true << "localhost:5432:agenda:recepcao:"
                                                   << "s3nha-local";
    Banco::Servidor semBanco = servidorDoEscritorio(QStringLiteral("s3nha-do-papel"));
    semBanco.banco.clear();
    // Without a database libpq takes the one named after the user, so the user's name stands in
    // both fields.
    QTest::newRow("sem banco, em ~/.pgpass") << semBanco << false << "agenda.escritorio:5432:recepcao:recepcao:"
                                             << "s3nha-do-papel";
}

// Keeps a password four times in a password file that the person already uses: changed, changed
// again, emptied, and written to a file that is gone. Only the line of this server may change.
void tst_core::senhaSemChaveiro()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    QFETCH(Banco::Servidor, servidor);
    QFETCH(bool, arquivoProprio);
    QFETCH(QString, inicio);
    QFETCH(QString, senhaEscrita);
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString arquivo = arquivoProprio ? pasta.filePath(QStringLiteral("senhas"))
                                           : QDir::homePath() + QStringLiteral("/.pgpass");
    const auto desfazer = usarArquivoDeSenhas(arquivo);
    // The guard made above stays in place for both kinds of row; unsetting the variable afterwards
    // makes the file in the home folder count.
    if (!arquivoProprio)
        qunsetenv("PGPASSFILE");
    QCOMPARE(ServidorConfigurado::arquivoDeSenhas(), arquivo);
    // The person's own file, which others could read as it was left.
    const QString comentario = QStringLiteral("# senhas do escritório");
    const QString curinga = QStringLiteral("*:*:*:outro:curinga");
    const QString outra = QStringLiteral("outro.servidor:5432:agenda:recepcao:outra");
    // A comment, a line with wildcards for another user, an old line of this server and one of
    // another. Only the third may be replaced, and the order has to stay, since libpq takes the
    // first line that fits.
    escreverArquivo(arquivo, {comentario, curinga, inicio + QStringLiteral("antiga"), outra});
    QVERIFY(QFile::setPermissions(arquivo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther));

    QCOMPARE(ServidorConfigurado::gravarSenha(servidor, nullptr), QString());
    QCOMPARE(plataforma.mensagens.size(), 1);
    const auto &m = plataforma.mensagens[0];
    QCOMPARE(m.titulo, QStringLiteral("Senha do servidor"));
    QCOMPARE(m.icone, QMessageBox::Warning);
    QVERIFY2(m.texto.contains(QStringLiteral("chaveiro")) && m.texto.contains(arquivo), qPrintable(m.texto));
    QVERIFY(!m.texto.contains(servidor.senha));
    QCOMPARE(linhasDoArquivo(arquivo), QStringList({comentario, curinga, inicio + senhaEscrita, outra}));
    // Read and write for the owner alone. libpq ignores a password file that others can read, so
    // the looser rights of before had to be narrowed.
    QCOMPARE(modoDoArquivo(arquivo), 0600u);
    QVERIFY(!nasConfiguracoes(servidor.senha));

    // A new password takes the same line.
    servidor.senha += u'2';
    QCOMPARE(ServidorConfigurado::gravarSenha(servidor, nullptr), QString());
    QCOMPARE(linhasDoArquivo(arquivo), QStringList({comentario, curinga, inicio + senhaEscrita + u'2', outra}));

    // An empty one takes it away, and there is nothing to tell.
    servidor.senha.clear();
    QCOMPARE(ServidorConfigurado::gravarSenha(servidor, nullptr), QString());
    QCOMPARE(linhasDoArquivo(arquivo), QStringList({comentario, curinga, outra}));
    // The message of the second password is counted here; taking a password away added none.
    QCOMPARE(plataforma.mensagens.size(), 2);

    // No file yet: made for its owner alone.
    QVERIFY(QFile::remove(arquivo));
    servidor.senha = QStringLiteral("nova");
    QCOMPARE(ServidorConfigurado::gravarSenha(servidor, nullptr), QString());
    QCOMPARE(linhasDoArquivo(arquivo), QStringList({inicio + QStringLiteral("nova")}));
    QCOMPARE(modoDoArquivo(arquivo), 0600u);
}

void tst_core::senhaSemChaveiroLidaPeloLibpq()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    QVERIFY2(pg().falha().isEmpty(), qPrintable(pg().falha()));
    // The password has a colon, a backslash, a blank and an accent, so the escaping is judged by
    // libpq itself instead of by a comparison of texts.
    QVERIFY(pg().executar(QStringLiteral("CREATE ROLE lumaro_arquivo LOGIN PASSWORD 'um:d\\ois três'"),
                          QStringLiteral("postgres")));
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const auto arquivoDeSenhas = usarArquivoDeSenhas(pasta.filePath(QStringLiteral("senhas")));
    Banco::Servidor servidor = pg().servidor(QStringLiteral("lumaro_arquivo"), QStringLiteral("um:d\\ois três"));
    Banco::Servidor semSenha = servidor;
    semSenha.senha.clear();
    // Without a password the server refuses this role. That makes the success at the end proof
    // that the password came from the file.
    QVERIFY(!Banco::testarServidor(semSenha).isEmpty());

    QCOMPARE(ServidorConfigurado::gravarSenha(servidor, nullptr), QString());
    QCOMPARE(Banco::testarServidor(semSenha), QString());
}

// Follows the password typed in the window into the password file while the person changes the
// server, clears the field and finally has a file that cannot be written.
void tst_core::senhaDaJanelaSemChaveiro()
{
    SOMENTE_NO_ARQUIVO("the network settings window and the password file, from no settings; this run starts with a server chosen");
    PlataformaFalsa plataforma;
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("senhas"));
    const auto arquivoDeSenhas = usarArquivoDeSenhas(arquivo);
    mostrar<frmrede>();
    const auto fechar = fecharRedeNoFim();
    clicarRede("chkservidor");
    // Leaving the fields stores them, and the password goes to the file once, with one warning
    // that there is no keyring.
    digitarServidor(servidorDoEscritorio(QStringLiteral("s3nha")));
    QCOMPARE(plataforma.mensagens.size(), 1);
    QCOMPARE(plataforma.mensagens[0].titulo, QStringLiteral("Senha do servidor"));
    QCOMPARE(linhasDoArquivo(arquivo), QStringList({"agenda.escritorio:5432:agenda:recepcao:s3nha"}));
    QVERIFY(!nasConfiguracoes(QStringLiteral("s3nha")));

    // Enter again with nothing changed keeps quiet.
    QTest::keyClick(controleRede<QLineEdit>("txtsenha"), Qt::Key_Return);
    QCOMPARE(plataforma.mensagens.size(), 1);

    // The password typed goes with the server it is now for.
    digitarCampo("txtservidor", QStringLiteral("outro.escritorio"));
    QCOMPARE(plataforma.mensagens.size(), 2);
    // The password is kept for the new server too, on a line before the old one. The old server's
    // line stays, since the person did not ask for it to go.
    QCOMPARE(linhasDoArquivo(arquivo), QStringList({"outro.escritorio:5432:agenda:recepcao:s3nha",
                                                    "agenda.escritorio:5432:agenda:recepcao:s3nha"}));

    // Cleared by the person: gone from the file.
    digitarCampo("txtsenha", {});
    // Only the line of the server now in the window goes.
    QCOMPARE(linhasDoArquivo(arquivo), QStringList({"agenda.escritorio:5432:agenda:recepcao:s3nha"}));
    QCOMPARE(plataforma.mensagens.size(), 2);

    // A file that cannot be written: the person is told why, without the password.
    const QString semPasta = pasta.filePath(QStringLiteral("falta/senhas"));
    // From here on the file lies in a folder that does not exist. Both guards unset the same
    // variable at the end, which does no harm twice.
    const auto outroArquivo = usarArquivoDeSenhas(semPasta);
    digitarCampo("txtsenha", QStringLiteral("s3nha-nova"));
    QCOMPARE(plataforma.mensagens.size(), 3);
    const auto &m = plataforma.mensagens[2];
    QCOMPARE(m.titulo, QStringLiteral("Erro"));
    QCOMPARE(m.icone, QMessageBox::Critical);
    // The message names the file but not the password, not even the beginning that the old and the
    // new one have in common.
    QVERIFY2(m.texto.contains(semPasta) && !m.texto.contains(QStringLiteral("s3nha")), qPrintable(m.texto));
    QVERIFY(!QFile::exists(semPasta));

    // Closing with nothing new to keep tells nothing more.
    aberta<frmrede>()->close();
    // The password that could not be kept was told of already; closing does not repeat the
    // failure.
    QCOMPARE(plataforma.mensagens.size(), 3);
}

LUMARO_TEST_MAIN(tst_core)
#include "tst_core.moc"
