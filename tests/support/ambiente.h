#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QString>
#include <QTest>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdlib>
#include <functional>

class LinhasLista;
class ListaTabela;
namespace Banco {
struct Servidor;
}

// Every test program runs on its own data folder and settings file, and each test starts from
// no database and no settings.
namespace Ambiente {

// Closes every window and drops the connection, the local database, the settings and the password file
// (and PGPASSWORD).
// The first call also silences the offscreen platform's notes on the window features it lacks.
void limpar();

// Whether this run puts the program on a database server of its own (LUMARO_MOTOR=servidor) instead
// of the local file: arquivo(), executar() and ler() then reach that server, and limpar() empties it.
bool noServidor();

// A database of the program at `caminho`, such as the network settings or --banco name.
void criarBanco(const QString &caminho);

// A database of the program at `caminho`, named by the settings as the file in the network folder.
void usarArquivoEmRede(const QString &caminho);

// The settings choose `servidor`, and its password is where libpq finds it when no keyring answers
// (PGPASSWORD, which limpar() takes away again).
void usarServidor(const Banco::Servidor &servidor);

// Runs `sql` on the file at `caminho` through a plain connection of its own, as another PC saves, and
// fails the test when it fails.
void executarEm(const QString &caminho, const QString &sql, const QVariantList &valores = {});

// A plain connection to the local file, to look at what the program stored.
QSqlDatabase arquivo();

// Drops that connection, so the file can be changed under it.
void fecharArquivo();

// Runs `sql` on the local file (created by the program first) and fails the test when it fails.
void executar(const QString &sql, const QVariantList &valores = {});

// The first column of the first row of `sql`, read straight from the local file.
QVariant ler(const QString &sql, const QVariantList &valores = {});
// The first column of every row of `sql`, as texts.
QStringList lerColuna(const QString &sql, const QVariantList &valores = {});

// The whole content of the file at `caminho`; the test stops when it cannot be read.
QByteArray lerArquivo(const QString &caminho);

// Runs `acao` while another user holds the local file with an exclusive lock, so that neither reads
// nor writes get through until it lets go.
void comArquivoTravado(const std::function<void()> &acao);

// The program's lock wait in the tests of one action under a lock: long enough that a second wait shows.
inline constexpr int EsperaTravado = 1000;

// Runs `acao` as comArquivoTravado does, with the program waiting EsperaTravado ms for a lock (5 s
// again afterwards); returns how many ms `acao` took.
qint64 medirComArquivoTravado(const std::function<void()> &acao);

// Drops every connection and writes `bytes` bytes of 0xff at `posicao` of the local file (or of the
// file at `caminho`), as a failing disk or another machine can damage it after this run checked it.
void danificar(qint64 posicao, qint64 bytes, const QString &caminho = {});

// Turns the closed file of ours at `caminho` back into schema version 2, whose group rows had no key
// column of their own, keeping each group's number as its row number.
void rebaixarParaVersao2(const QString &caminho);

// Whether `lista` shows exactly `linhas`: the same keys and texts, in the same order; the first
// difference goes to `diferenca`.
bool mesmasLinhas(const ListaTabela &lista, const LinhasLista &linhas, QString *diferenca);

// While one lives, this thread has none of root's power over file permissions, so tests of files
// that cannot be read or written bind CI too, which runs as root. Other users lose nothing.
class SemPrivilegios
{
public:
    SemPrivilegios();
    ~SemPrivilegios();
    SemPrivilegios(const SemPrivilegios &) = delete;
    SemPrivilegios &operator=(const SemPrivilegios &) = delete;

private:
    unsigned m_efetivas[2] = {0, 0};
    bool m_mudou = false;
};

} // namespace Ambiente

// A case not run on the server: what only a database file has (its locks, its bytes, its older
// versions), or a fixture written in SQLite's own SQL; `motivo` says which.
#define SOMENTE_NO_ARQUIVO(motivo)                                                                  \
    do {                                                                                           \
        if (Ambiente::noServidor())                                                                \
            QSKIP(motivo);                                                                         \
    } while (false)

// The control of `janela` named `nome`; the test stops when the window has none.
template <class T>
T *filho(const QWidget *janela, const QString &nome)
{
    T *w = janela->findChild<T *>(nome);
    if (!w)
        qFatal("%s has no control %s", qPrintable(janela->objectName()), qPrintable(nome));
    return w;
}

namespace Ambiente {

// Runs the tests of `Classe` on a data folder, a settings file and a home of their own, so that nothing
// of the person's is read or written.
template <class Classe>
int rodarTestes(int argc, char **argv)
{
    QTemporaryDir pasta;
    qputenv("HOME", QFile::encodeName(pasta.path()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(pasta.path() + QStringLiteral("/dados")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.path() + QStringLiteral("/config")));
    const QString execucao = pasta.path() + QStringLiteral("/execucao");
    QDir().mkpath(execucao);
    QFile::setPermissions(execucao, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(execucao));
    qunsetenv("PGPASSFILE");
    // Qt 6.4's watchdog keeps its first deadline from one test function to the next (twenty functions of
    // 150 ms each fail at a limit of 2 s): the limit holds a whole program's run. It is set just under
    // CTest's own limit for a program, so that a stuck program still prints its stack. A longer one may
    // be asked for, as the full shared-use loads need.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "280000");
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Lumaro"));
    app.setApplicationName(QStringLiteral("Lumaro"));
    app.setQuitOnLastWindowClosed(false);
    Classe teste;
    return QTest::qExec(&teste, argc, argv);
}

// No session bus, so no desktop keyring either: a password the program keeps goes to its file.
inline void semSessaoDaAreaDeTrabalho()
{
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
}

} // namespace Ambiente

#define LUMARO_TEST_MAIN(Classe)                                                                   \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        Ambiente::semSessaoDaAreaDeTrabalho();                                                     \
        return Ambiente::rodarTestes<Classe>(argc, argv);                                          \
    }
