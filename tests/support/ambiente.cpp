/*
 * Gives each test a known starting state and its own way into the database, either a local SQLite
 * file or a PostgreSQL server as an environment variable chooses. The reset closes connections and
 * windows, then removes files and settings, and on a server empties the tables and points the
 * settings there again. The SQL helpers share one named connection, opened at first use and kept
 * until it is closed or the next reset. Other helpers act as a second user, lock or damage the
 * file, or take it back to an older schema. A failed setup step generally ends the run through
 * qFatal.
 */
#include "ambiente.h"

#include "banco.h"
#include "configuracoes.h"
#include "listatabela.h"
#include "meses.h"
#include "postgres.h"
#include "servidorconfigurado.h"
#include "servidorpostgres.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QWidget>

#include <cstdio>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Ambiente {

namespace {
// Name of the tests' own connection, apart from the one the program uses, so that a test can look
// at the database independently.
const QString NomeTeste = QStringLiteral("teste-arquivo");

// The database server the program uses in a run on the server (LUMARO_MOTOR=servidor), made at the
// first test and kept for the whole run.
ServidorPostgres *servidorDoTeste()
{
    // Initialised by the first caller only; a failure inside ends the run, so callers never get a
    // null pointer.
    static const std::unique_ptr<ServidorPostgres> servidor = [] {
        auto novo = std::make_unique<ServidorPostgres>();
        if (!novo->falha().isEmpty())
            qFatal("%s", qPrintable(novo->falha()));
        const QString nome = QStringLiteral("teste-esquema");
        // Only the error text is kept from this opening, so the connection can be removed on the
        // next line. A server that cannot be opened as its owner stops the run here rather than in
        // some later test.
        const QString erro = Postgres::abrirConexao(nome, novo->servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono)).texto;
        QSqlDatabase::removeDatabase(nome);
        if (!erro.isEmpty())
            qFatal("%s", qPrintable(erro));
        return novo;
    }();
    return servidor.get();
}

// Points the settings at the test's server, emptied of every row.
void usarServidorDoTeste()
{
    ServidorPostgres *pg = servidorDoTeste();
    // As a new database is made: no row, keys from 1, the twelve months with no note.
    QStringList meses;
    for (const char *mes : Banco::MesesGravados)
        meses << QStringLiteral("('%1', '')").arg(QString::fromUtf8(mes));
    // The emptying and the month rows go in one call, and RESTART IDENTITY makes new keys start
    // from 1, so tests can count on fixed key values.
    if (!pg->executar(QStringLiteral("TRUNCATE agenda, compromisso, grupo, anotacoes, foto RESTART IDENTITY;"
                                     " INSERT INTO anotacoes (mes, texto) VALUES %1").arg(meses.join(u','))))
        qFatal("cannot empty the test's server database");
    usarServidor(pg->servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono));
}

// Guards against a second installation: registroAnterior would then be filtrarAvisos itself, and
// the next message would call it without end.
bool filtroInstalado = false;
QtMessageHandler registroAnterior = nullptr;

// The offscreen platform tells of every window feature it lacks (raise(), grabbing the keyboard, size
// hints); hundreds of those lines would hide a real warning.
void filtrarAvisos(QtMsgType tipo, const QMessageLogContext &contexto, const QString &mensagem)
{
    // All three conditions must hold, so warnings with a category of their own and messages of
    // other levels still get through.
    if (tipo == QtWarningMsg && qstrcmp(contexto.category, "default") == 0
        && mensagem.startsWith(QLatin1String("This plugin does not support ")))
        return;
    if (registroAnterior)
        registroAnterior(tipo, contexto, mensagem);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(tipo, contexto, mensagem)));
}
} // namespace

void limpar()
{
    // Installed over the test library's own handler, which is in place once the tests run.
    if (!filtroInstalado) {
        registroAnterior = qInstallMessageHandler(filtrarAvisos);
        filtroInstalado = true;
    }
    // A check of the last test's file tells nothing once its fake platform is gone.
    Banco::fechar();
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
    // Closing may only have scheduled widgets for deletion. processEvents() does not deliver those
    // deletions outside an event loop, so they are sent explicitly on the next line.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closed a second time, in case closing or deleting the windows used the database again; the
    // files below should have no open connection when they are removed.
    Banco::fechar();
    fecharArquivo();
    // The database and the copies kept beside it.
    QDir pasta = QFileInfo(Banco::caminhoLocal()).dir();
    // Every file in the folder goes, whatever its name, so caminhoLocal() has to lie in a folder
    // that belongs to the tests.
    for (const QString &arquivo : pasta.entryList(QDir::Files))
        pasta.remove(arquivo);
    QSettings(Configuracoes::Aplicacao, Configuracoes::Aplicacao).clear();
    Configuracoes::sobreporBanco({});
    QFile::remove(ServidorConfigurado::arquivoDeSenhas());
    qunsetenv("PGPASSWORD");
    // Comes last because it writes the server settings and the PGPASSWORD that the lines above
    // have just cleared.
    if (noServidor())
        usarServidorDoTeste();
}

// Only the exact value "servidor" selects the server; unset or anything else means the local file.
bool noServidor()
{
    return qgetenv("LUMARO_MOTOR") == "servidor";
}

// Opens with creation allowed and drops the connection at once: what remains is a file on disk
// that nobody holds open.
void criarBanco(const QString &caminho)
{
    const QString erro = Banco::abrir(QStringLiteral("teste-criar"), caminho, Configuracoes::SenhaPadrao, true);
    QSqlDatabase::removeDatabase(QStringLiteral("teste-criar"));
    if (!erro.isEmpty())
        qFatal("%s", qPrintable(erro));
}

void usarArquivoEmRede(const QString &caminho)
{
    criarBanco(caminho);
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("1"));
    Configuracoes::gravar(Configuracoes::RedeLocal, caminho);
}

void usarServidor(const Banco::Servidor &servidor)
{
    Configuracoes::gravar(Configuracoes::BancoServidor, QStringLiteral("1"));
    Configuracoes::gravar(Configuracoes::ServidorEndereco, servidor.endereco);
    Configuracoes::gravar(Configuracoes::ServidorPorta, QString::number(servidor.porta));
    Configuracoes::gravar(Configuracoes::ServidorBanco, servidor.banco);
    Configuracoes::gravar(Configuracoes::ServidorUsuario, servidor.usuario);
    // The password is left out of the settings and passed through the variable that PostgreSQL's
    // client library reads; limpar() unsets it again.
    qputenv("PGPASSWORD", servidor.senha.toUtf8());
}

// Writes as another program would, through a plain SQLite connection without our like() or
// collations; a statement that names PTBR fails here. Values are bound by position.
void executarEm(const QString &caminho, const QString &sql, const QVariantList &valores)
{
    const QString nome = QStringLiteral("teste-outro-pc");
    {
        // The inner block ends the life of the connection object and its query before
        // removeDatabase(), which needs both gone.
        QSqlDatabase outro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        outro.setDatabaseName(caminho);
        QSqlQuery q(outro);
        if (!outro.open() || !q.prepare(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(outro.lastError().text()));
        for (const QVariant &v : valores)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(nome);
}

// Does nothing when the connection is not open. Callers must hold no query or QSqlDatabase from
// arquivo() at this point, as they would stop working.
void fecharArquivo()
{
    QSqlDatabase::removeDatabase(NomeTeste);
}

QSqlDatabase arquivo()
{
    if (noServidor()) {
        if (QSqlDatabase::contains(NomeTeste))
            return QSqlDatabase::database(NomeTeste);
        ServidorPostgres *pg = servidorDoTeste();
        const QString erro =
            Postgres::abrirConexao(NomeTeste, pg->servidor(ServidorPostgres::Dono, ServidorPostgres::SenhaDono)).texto;
        if (!erro.isEmpty())
            qFatal("%s", qPrintable(erro));
        return QSqlDatabase::database(NomeTeste);
    }
    // The opening below passes false for creation, so a missing file has to be made first.
    if (!QFile::exists(Banco::caminhoLocal()))
        criarBanco(Banco::caminhoLocal());
    if (QSqlDatabase::contains(NomeTeste))
        return QSqlDatabase::database(NomeTeste);
    // The program's own opening, with its like() and the keys of rows written by other tools.
    const QString erro = Banco::abrir(NomeTeste, Banco::caminhoLocal(), Configuracoes::SenhaPadrao, false);
    if (!erro.isEmpty())
        qFatal("%s", qPrintable(erro));
    return QSqlDatabase::database(NomeTeste);
}

void executar(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(arquivo());
    // A statement that cannot be prepared is not caught here but fails in exec(), which reports it
    // together with its SQL.
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

namespace {

// Returns the query before its first row, so callers must call next() before they read a value.
QSqlQuery consultar(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(arquivo());
    q.prepare(sql);
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q;
}

} // namespace

QVariant ler(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q = consultar(sql, valores);
    // No row gives an invalid QVariant, which a test can tell from a row holding NULL by
    // isValid().
    return q.next() ? q.value(0) : QVariant();
}

QStringList lerColuna(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q = consultar(sql, valores);
    QStringList textos;
    // A NULL in the column becomes an empty text, so it looks the same as an empty value.
    while (q.next())
        textos << q.value(0).toString();
    return textos;
}

QByteArray lerArquivo(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s: %s", qPrintable(caminho), qPrintable(f.errorString()));
    return f.readAll();
}

void comArquivoTravado(const std::function<void()> &acao)
{
    const QString nome = QStringLiteral("teste-outro-usuario");
    {
        // The lock needs a connection of its own: one held by the tests' connection would not stop
        // that connection's own statements. BEGIN EXCLUSIVE is SQLite's, so this helper does not
        // work in a run on the server.
        QSqlDatabase outro = QSqlDatabase::cloneDatabase(arquivo(), nome);
        if (!outro.open() || !QSqlQuery(outro).exec(QStringLiteral("BEGIN EXCLUSIVE")))
            qFatal("cannot lock the file: %s", qPrintable(outro.lastError().text()));
        acao();
        QSqlQuery(outro).exec(QStringLiteral("ROLLBACK"));
    }
    QSqlDatabase::removeDatabase(nome);
}

qint64 medirComArquivoTravado(const std::function<void()> &acao)
{
    Banco::definirEspera(EsperaTravado);
    // Sets a wait of 5000 ms for the tests that follow, whatever it was before. It runs on return,
    // after the lock is gone.
    auto esperaNormal = qScopeGuard([] { Banco::definirEspera(5000); });
    qint64 ms = 0;
    comArquivoTravado([&] {
        // The clock starts with the lock already held, so the result covers the action alone and
        // not the opening or locking.
        QElapsedTimer relogio;
        relogio.start();
        acao();
        ms = relogio.elapsed();
    });
    return ms;
}

void danificar(qint64 posicao, qint64 bytes, const QString &caminho)
{
    // Both connections close first, so that later reads come from the changed file and not from
    // pages they had cached.
    Banco::fechar();
    fecharArquivo();
    QFile arquivo(caminho.isEmpty() ? Banco::caminhoLocal() : caminho);
    // ReadWrite keeps the rest of the file, where WriteOnly alone would empty it. With posicao
    // 4096 and bytes 100, offsets 4096 to 4195 become 0xFF.
    if (!arquivo.open(QIODevice::ReadWrite) || !arquivo.seek(posicao) || arquivo.write(QByteArray(bytes, '\xff')) != bytes)
        qFatal("cannot damage %s", qPrintable(arquivo.fileName()));
}

// Works on a plain connection because the program's own opening could upgrade the file again. All
// steps share one transaction, so a step that fails leaves the file as it was.
void rebaixarParaVersao2(const QString &caminho)
{
    const QString nome = QStringLiteral("teste-rebaixar");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
        db.setDatabaseName(caminho);
        if (!db.open())
            qFatal("cannot open %s: %s", qPrintable(caminho), qPrintable(db.lastError().text()));
        // Order matters: SQLite refuses to drop a column that an index or trigger uses, so those
        // go first. The index on grupo goes before the rename because it would keep its name and
        // clash with the new one. Each group's "código" becomes its rowid, so the numbers stay the
        // same.
        const QStringList passos = {
            QStringLiteral("BEGIN"),
            QStringLiteral("DROP TRIGGER compromisso_sem_uid"),
            QStringLiteral("DROP INDEX compromisso_uid"),
            QStringLiteral("ALTER TABLE compromisso DROP COLUMN uid"),
            QStringLiteral("DROP TABLE foto"),
            QStringLiteral("DROP TRIGGER grupo_nome_alterado"),
            QStringLiteral("DROP INDEX grupo_chave"),
            QStringLiteral("ALTER TABLE grupo RENAME TO grupo_v3"),
            QStringLiteral("CREATE TABLE grupo (nome TEXT NOT NULL, chave TEXT)"),
            QStringLiteral("INSERT INTO grupo (rowid, nome, chave) SELECT \"código\", nome, chave FROM grupo_v3"),
            QStringLiteral("DROP TABLE grupo_v3"),
            QStringLiteral("CREATE UNIQUE INDEX grupo_chave ON grupo (chave)"),
            QStringLiteral("CREATE TRIGGER grupo_nome_alterado AFTER UPDATE OF nome ON grupo BEGIN"
                           " UPDATE grupo SET chave = NULL WHERE rowid = NEW.rowid; END"),
            QStringLiteral("PRAGMA user_version = 2"),
            QStringLiteral("COMMIT"),
        };
        QSqlQuery q(db);
        for (const QString &sql : passos)
            if (!q.exec(sql))
                qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(nome);
}

// Stops at the first difference and describes it in diferenca, which must not be null and is left
// alone when all rows agree. Counts are compared first so that each index is valid on both sides.
bool mesmasLinhas(const ListaTabela &lista, const LinhasLista &linhas, QString *diferenca)
{
    if (lista.contagem() != linhas.contagem()) {
        *diferenca = QStringLiteral("%1 rows shown, %2 expected").arg(lista.contagem()).arg(linhas.contagem());
        return false;
    }
    for (int i = 0; i < linhas.contagem(); ++i) {
        if (lista.chave(i) != linhas.chave(i)) {
            *diferenca = QStringLiteral("row %1: key %2, expected %3").arg(i).arg(lista.chave(i)).arg(linhas.chave(i));
            return false;
        }
        for (int c = 0; c < linhas.colunas(); ++c)
            if (lista.texto(i, c) != linhas.texto(i, c)) {
                *diferenca = QStringLiteral("row %1, column %2: \"%3\", expected \"%4\"")
                                 .arg(i).arg(c).arg(lista.texto(i, c), linhas.texto(i, c));
                return false;
            }
    }
    return true;
}

namespace {
// The capabilities that let root read, write and search past file modes. Capabilities belong to the
// thread, so the raw system calls change this thread alone.
constexpr unsigned PoderesSobreArquivos =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

// Version 3 of the interface carries 64 capabilities as two 32-bit words, hence the array of
// exactly two. The 0 in the header means the calling thread.
bool capacidades(__user_cap_data_struct (&dados)[2], bool gravar)
{
    __user_cap_header_struct cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(gravar ? SYS_capset : SYS_capget, &cabecalho, dados) == 0;
}
} // namespace

// Lets a test run as root meet file permissions as an ordinary user does. Since the change is per
// thread, the object must be destroyed on the thread that made it.
SemPrivilegios::SemPrivilegios()
{
    __user_cap_data_struct dados[2] = {};
    if (!capacidades(dados, false))
        qFatal("capget failed");
    m_efetivas[0] = dados[0].effective;
    m_efetivas[1] = dados[1].effective;
    // An ordinary user has none of these powers in effect, so there is nothing to take away.
    if ((dados[0].effective & PoderesSobreArquivos) == 0)
        return;
    // Clears bits 1, 2 and 3, so 0x1FF would become 0x1F1. The permitted set keeps them, and that
    // is what lets the destructor raise them again.
    dados[0].effective &= ~PoderesSobreArquivos;
    if (!capacidades(dados, true))
        qFatal("capset failed");
    m_mudou = true;
}

SemPrivilegios::~SemPrivilegios()
{
    if (!m_mudou)
        return;
    __user_cap_data_struct dados[2] = {};
    // Read afresh so that the permitted and inheritable sets go back as they are now; only the
    // effective words are replaced by the saved ones.
    capacidades(dados, false);
    dados[0].effective = m_efetivas[0];
    dados[1].effective = m_efetivas[1];
    capacidades(dados, true);
}

} // namespace Ambiente
