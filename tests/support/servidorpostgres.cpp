/*
 * Runs a throw-away PostgreSQL server in a temporary folder, with two roles and a first database,
 * for tests to connect to. The constructor prepares it step by step, and a failed step leaves its
 * reason in m_falha. Administration goes through executar and the local socket without a password,
 * while the connection data from servidor() leads over TCP, where a password is required. The
 * server programs and psql are run by rodar. The destructor takes things down in order, and a
 * separate watcher process does so if this process dies first.
 */
#include "servidorpostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtDebug>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

const QString ServidorPostgres::Dono = QStringLiteral("lumaro_dono");
// Quotes, a backslash, blanks, ";" and "=": whatever a connection string could split on.
const QString ServidorPostgres::SenhaDono = QStringLiteral("d0n0 'da' \\agenda; e=sim");
const QString ServidorPostgres::Leitor = QStringLiteral("lumaro_leitor");
const QString ServidorPostgres::SenhaLeitor = QStringLiteral("s0-leitura");

namespace {

// The apostrophe, the blank and the accented letter mean this name works only where it is quoted
// or escaped properly, in SQL as in a connection string.
const QString PrimeiroBanco = QStringLiteral("agenda d'escritório");
const QString BinariosDoDebian = QStringLiteral("/usr/lib/postgresql/15/bin");

// Makes an SQL string by doubling inner quotes: d'agua becomes 'd''agua'. Backslashes stay as they
// are, since PostgreSQL takes them literally by default.
QString literal(QString texto)
{
    return u'\'' + texto.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// Makes an SQL name: a"b becomes "a""b". Without the quotes, PostgreSQL would fold capitals to
// lower case and stop at a blank.
QString identificador(QString nome)
{
    return u'"' + nome.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The real server binaries, not Debian's wrappers in /usr/bin; "" when none are installed.
QString binarios()
{
    // The folder named by pg_config is tried before the Debian one. If pg_config is missing or
    // fails, its answer is empty and is passed over. A folder counts only when it has initdb,
    // pg_ctl and psql together, so a client-only installation is not taken.
    QProcess pgConfig;
    pgConfig.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    const QString dela = pgConfig.waitForFinished() && pgConfig.exitCode() == 0
                             ? QString::fromLocal8Bit(pgConfig.readAllStandardOutput()).trimmed()
                             : QString();
    for (const QString &pasta : {dela, BinariosDoDebian})
        if (!pasta.isEmpty() && QFile::exists(pasta + QStringLiteral("/initdb"))
            && QFile::exists(pasta + QStringLiteral("/pg_ctl")) && QFile::exists(pasta + QStringLiteral("/psql")))
            return pasta;
    return {};
}

// A TCP port of 127.0.0.1 that nothing listens on now.
int portaLivre()
{
    // The address is zeroed, so bind asks for port 0 and the kernel picks a free one, which
    // getsockname then reads back. Closing the socket releases the port for the server. A failure
    // on the way gives 0.
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in endereco{};
    endereco.sin_family = AF_INET;
    endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t tamanho = sizeof endereco;
    int porta = 0;
    if (s >= 0 && ::bind(s, reinterpret_cast<sockaddr *>(&endereco), sizeof endereco) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&endereco), &tamanho) == 0)
        porta = ntohs(endereco.sin_port);
    if (s >= 0)
        ::close(s);
    return porta;
}

// The environment of every program run here: none of the person's PG* settings, English messages.
QProcessEnvironment ambiente()
{
    // Variables such as PGPORT or PGOPTIONS would otherwise change what psql and the server
    // programs do. LC_ALL outranks the other locale variables, so setting it alone is enough.
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const QString &nome : ambiente.keys())
        if (nome.startsWith(QLatin1String("PG")))
            ambiente.remove(nome);
    ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return ambiente;
}

} // namespace

// Each step needs the ones before it, and a failure returns at once. m_rodando becomes true only
// after a successful start, so the destructor can clean up after a stop at any step.
ServidorPostgres::ServidorPostgres()
{
    m_binarios = binarios();
    if (m_binarios.isEmpty()) {
        m_falha = QStringLiteral("no PostgreSQL server binaries in $(pg_config --bindir) nor in %1: install postgresql-15"
                                 " (scripts/install-deps.sh)").arg(BinariosDoDebian);
        return;
    }
    if (!m_pasta.isValid()) {
        m_falha = QStringLiteral("cannot make a temporary folder: %1").arg(m_pasta.errorString());
        return;
    }
    // initdb and the PostgreSQL server refuse to run as root, so a root process makes a system
    // user for them. The process id and a random number, as in lumaropg4321x87, keep parallel runs
    // apart.
    if (::geteuid() == 0) {
        m_usuario = QStringLiteral("lumaropg%1x%2").arg(::getpid()).arg(QRandomGenerator::global()->bounded(10000));
        QProcess useradd;
        useradd.start(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                                  QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), m_usuario});
        const passwd *conta = useradd.waitForFinished() && useradd.exitCode() == 0
                                  ? ::getpwnam(m_usuario.toUtf8().constData())
                                  : nullptr;
        if (!conta) {
            m_falha = QStringLiteral("cannot make the system user %1: %2")
                          .arg(m_usuario, QString::fromLocal8Bit(useradd.readAllStandardError()));
            // Cleared so that the destructor does not try to delete an account that was not made.
            m_usuario.clear();
            return;
        }
        // Copied at once: getpwnam returns storage that a later lookup may overwrite.
        m_uid = conta->pw_uid;
        m_gid = conta->pw_gid;
        // The temporary folder is private to the user who made it, so the server's user could not
        // enter it without this change.
        if (::chown(QFile::encodeName(m_pasta.path()).constData(), m_uid, m_gid) != 0) {
            m_falha = QStringLiteral("cannot give %1 to %2").arg(m_pasta.path(), m_usuario);
            return;
        }
    }
    // Started once the folder and the user are settled, because the watcher gets their names as
    // fixed arguments, and before initdb, so that the cluster is covered from its first file.
    vigiar();

    // The two auth options make the split the rest relies on: trust on the socket lets psql in
    // without a password, and scram-sha-256 makes TCP clients prove theirs. -N skips flushing to
    // disk. The certificates must exist before the start, as the server is told to use one. The
    // socket folder is made by this process, so under root it too must be handed to the server's
    // user.
    if (!rodar(QStringLiteral("initdb"),
               {QStringLiteral("-N"), QStringLiteral("-D"), m_pasta.filePath(QStringLiteral("dados")), QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("--auth-local=trust"),
                QStringLiteral("--auth-host=scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--locale=C.UTF-8")},
               true)
        || !gerarCertificado(QStringLiteral("servidor")) || !gerarCertificado(QStringLiteral("alheio"))
        || !QDir(m_pasta.path()).mkdir(QStringLiteral("socket"))
        || (!m_usuario.isEmpty()
            && ::chown(QFile::encodeName(pastaSocket()).constData(), m_uid, m_gid) != 0)) {
        m_falha = QStringLiteral("cannot prepare the cluster in %1").arg(m_pasta.path());
        return;
    }
    // The port was free a moment ago; another program may take it before the server does.
    for (int tentativa = 0; tentativa < 5 && !m_rodando; ++tentativa) {
        // Each of the five tries takes a new port, as the old one may be the reason for the
        // failure.
        m_porta = portaLivre();
        iniciar();
    }
    if (!m_rodando) {
        // pg_ctl appends to this log, so the message carries the output of all the tries.
        QFile registro(m_pasta.filePath(QStringLiteral("servidor.log")));
        registro.open(QIODevice::ReadOnly);
        m_falha = QStringLiteral("the server did not start: %1").arg(QString::fromUtf8(registro.readAll()));
        return;
    }
    // The roles come first, because criarBanco names one as owner and grants rights to the other.
    // These commands connect to the "postgres" database, since the first one of our own does not
    // exist yet.
    if (!executar(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(Dono, literal(SenhaDono)),
                  QStringLiteral("postgres"))
        || !executar(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2").arg(Leitor, literal(SenhaLeitor)),
                     QStringLiteral("postgres"))
        || !criarBanco(PrimeiroBanco))
        m_falha = QStringLiteral("cannot make the roles and the first database");
}

// The server stops first: userdel refuses an account that still has running processes. The watcher
// is dismissed last, so it still cleans up if this process dies halfway. The folder member is
// destroyed after this body, when the server no longer uses it.
ServidorPostgres::~ServidorPostgres()
{
    if (m_rodando)
        parar();
    if (!m_usuario.isEmpty()) {
        QProcess userdel;
        userdel.start(QStringLiteral("userdel"), {m_usuario});
        userdel.waitForFinished();
    }
    // The watcher has nothing left to do.
    if (m_tubo >= 0) {
        // The line makes the watcher's read succeed, and it exits without touching anything.
        // waitpid then collects it, so no zombie stays behind.
        [[maybe_unused]] const ssize_t escrito = ::write(m_tubo, "\n", 1);
        ::close(m_tubo);
        ::waitpid(m_vigia, nullptr, 0);
    }
}

QString ServidorPostgres::banco() const
{
    return PrimeiroBanco;
}

// Uses the TCP address, where the password is really checked; over the socket any would pass. An
// empty `banco` means the first database. The secure mode and the CA file keep their defaults, for
// the caller to change.
Banco::Servidor ServidorPostgres::servidor(const QString &usuario, const QString &senha, const QString &banco) const
{
    Banco::Servidor servidor;
    servidor.endereco = QStringLiteral("127.0.0.1");
    servidor.porta = m_porta;
    servidor.banco = banco.isEmpty() ? PrimeiroBanco : banco;
    servidor.usuario = usuario;
    servidor.senha = senha;
    return servidor;
}

QString ServidorPostgres::pastaSocket() const
{
    return m_pasta.filePath(QStringLiteral("socket"));
}

QString ServidorPostgres::certificado() const
{
    return m_pasta.filePath(QStringLiteral("servidor.crt"));
}

// Made in the same way as the server's certificate but not given to the server, so a client that
// trusts only this one cannot verify the connection.
QString ServidorPostgres::certificadoAlheio() const
{
    return m_pasta.filePath(QStringLiteral("alheio.crt"));
}

// Takes two calls because psql sends one -c text as a single transaction, and CREATE DATABASE
// cannot run inside one with other commands. The second call connects to the new database, since
// schema rights and default privileges belong to a database. The defaults reach only tables the
// owner creates afterwards, so they must be set before any table is made.
bool ServidorPostgres::criarBanco(const QString &nome)
{
    // Only the owner may create in the public schema of its database (PostgreSQL 15); the reader may
    // read what the owner creates there.
    return executar(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(identificador(nome), Dono), QStringLiteral("postgres"))
           && executar(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2; GRANT USAGE ON SCHEMA public TO %2;"
                                      " ALTER DEFAULT PRIVILEGES FOR ROLE %3 IN SCHEMA public GRANT SELECT ON TABLES TO %2")
                           .arg(identificador(nome), Leitor, Dono),
                       nome);
}

// Runs as the superuser. -X ignores a personal psqlrc, and -q, -A and -t leave bare values: SELECT
// 7 fills `saida` with "7". ON_ERROR_STOP turns an SQL error into a failed exit. The port matters
// even on the socket, as it is part of the socket file's name.
bool ServidorPostgres::executar(const QString &sql, const QString &banco, QString *saida)
{
    return rodar(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                  QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"), pastaSocket(),
                  QStringLiteral("-p"), QString::number(m_porta), QStringLiteral("-U"), QStringLiteral("postgres"),
                  QStringLiteral("-d"), banco.isEmpty() ? PrimeiroBanco : banco, QStringLiteral("-c"), sql},
                 false, saida);
}

// The port stays the same, so connection data handed out earlier remains valid. Mode "fast" cuts
// open connections instead of waiting for clients to leave, and -w returns only once the server
// answers again.
bool ServidorPostgres::reiniciar()
{
    // Without -o the server keeps the options it was started with.
    m_rodando = rodar(QStringLiteral("pg_ctl"),
                      {QStringLiteral("-D"), m_pasta.filePath(QStringLiteral("dados")), QStringLiteral("-l"),
                       m_pasta.filePath(QStringLiteral("servidor.log")), QStringLiteral("-w"), QStringLiteral("-m"),
                       QStringLiteral("fast"), QStringLiteral("restart")},
                      true);
    return m_rodando;
}

bool ServidorPostgres::parar()
{
    const bool parou = rodar(QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), m_pasta.filePath(QStringLiteral("dados")), QStringLiteral("-w"),
                              QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("stop")},
                             true);
    // A failed stop keeps the server marked as running, so the destructor tries again; a server
    // already marked as stopped stays so.
    m_rodando = m_rodando && !parou;
    return parou;
}

// Uses m_porta as it stands, so after parar() the server comes back on the same port with its
// data. The result of the wait (-w) decides m_rodando, which the constructor's retry loop reads.
bool ServidorPostgres::iniciar()
{
    // Throw-away data: no fsync.
    const QString opcoes = QStringLiteral("-c listen_addresses=127.0.0.1 -p %1 -c unix_socket_directories=%2 -c fsync=off"
                                          " -c ssl=on -c ssl_cert_file=%3 -c ssl_key_file=%4")
                               .arg(QString::number(m_porta), pastaSocket(), certificado(),
                                    m_pasta.filePath(QStringLiteral("servidor.key")));
    m_rodando = rodar(QStringLiteral("pg_ctl"),
                      {QStringLiteral("-D"), m_pasta.filePath(QStringLiteral("dados")), QStringLiteral("-l"),
                       m_pasta.filePath(QStringLiteral("servidor.log")), QStringLiteral("-w"), QStringLiteral("-o"),
                       opcoes, QStringLiteral("start")},
                      true);
    return m_rodando;
}

// With `comoServidor` the program runs as the system user, if one was made; otherwise it runs as
// the current user. psql needs no such switch. `saida` may be null, and when given it is filled
// even if the program fails.
bool ServidorPostgres::rodar(const QString &programa, const QStringList &argumentos, bool comoServidor, QString *saida)
{
    QProcess processo;
    processo.setProcessEnvironment(ambiente());
    // runuser keeps the folder it was started in, which the server's user must be able to enter.
    processo.setWorkingDirectory(m_pasta.path());
    const QString caminho = m_binarios + u'/' + programa;
    if (comoServidor && !m_usuario.isEmpty())
        processo.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), m_usuario, QStringLiteral("--"), caminho}
                                                      + argumentos);
    else
        processo.start(caminho, argumentos);
    // False for a program that did not start, ran over two minutes, crashed or returned an error.
    // The exit status is checked as well because the exit code means nothing after a crash.
    const bool ok = processo.waitForFinished(120000) && processo.exitStatus() == QProcess::NormalExit
                    && processo.exitCode() == 0;
    // Only the line end is taken off: a stored value may end in a blank.
    if (saida) {
        *saida = QString::fromUtf8(processo.readAllStandardOutput());
        if (saida->endsWith(u'\n'))
            saida->chop(1);
    }
    if (!ok)
        qWarning().noquote() << programa << argumentos.join(u' ') << "failed:"
                             << QString::fromUtf8(processo.readAllStandardError()) << processo.errorString();
    return ok;
}

// Writes <nome>.key and <nome>.crt. The certificate is self-signed, so the .crt can itself serve
// as the CA file of a client. -nodes leaves the key without a passphrase, which a server started
// in the background could not ask for.
bool ServidorPostgres::gerarCertificado(const QString &nome)
{
    // Every name the tests put in the server's address must be in the certificate.
    const QString chave = m_pasta.filePath(nome + QStringLiteral(".key"));
    QProcess openssl;
    openssl.setProcessEnvironment(ambiente());
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                   QStringLiteral("-keyout"), chave, QStringLiteral("-out"), m_pasta.filePath(nome + QStringLiteral(".crt"))});
    if (!openssl.waitForFinished() || openssl.exitCode() != 0) {
        qWarning().noquote() << "openssl failed:" << QString::fromLocal8Bit(openssl.readAllStandardError())
                             << openssl.errorString();
        return false;
    }
    // The server reads only a key of its own user that nobody else may read.
    const QByteArray arquivo = QFile::encodeName(chave);
    return ::chmod(arquivo.constData(), 0600) == 0
           && (m_usuario.isEmpty() || ::chown(arquivo.constData(), m_uid, m_gid) == 0);
}

void ServidorPostgres::vigiar()
{
    // The watcher reads a pipe whose other end only this process holds: a line says all is done; the end
    // of the pipe without one says this process died, and the watcher stops the server and cleans up.
    int tubo[2];
    // Close-on-exec keeps the writing end out of programs started later. If the server inherited
    // it, the pipe would stay open after this process died and the watcher would wait on. Without
    // a pipe the tests still run, but nothing cleans up after a crash.
    if (::pipe2(tubo, O_CLOEXEC) != 0)
        return;
    // "vigia" becomes $0, then come the binaries, the folder and the user as $1 to $3. Passed as
    // arguments, paths with blanks or quotes need no escaping. An empty $3 means no system user
    // was made, so pg_ctl runs directly. The immediate stop skips an orderly shutdown, as the data
    // is deleted next.
    const QByteArrayList argumentos = {
        "/bin/sh", "-c",
        "read -r _ && exit 0\n"
        "if [ -n \"$3\" ]; then runuser -u \"$3\" -- \"$1/pg_ctl\" -D \"$2/dados\" -w -m immediate stop; userdel \"$3\";\n"
        "else \"$1/pg_ctl\" -D \"$2/dados\" -w -m immediate stop; fi\n"
        "rm -rf \"$2\"\n",
        "vigia", QFile::encodeName(m_binarios), QFile::encodeName(m_pasta.path()), m_usuario.toUtf8()};
    // The pointers lead into `argumentos`, which must stay alive and unchanged until the spawn.
    // The list has to end in a null pointer.
    std::vector<char *> argv;
    for (const QByteArray &argumento : argumentos)
        argv.push_back(const_cast<char *>(argumento.constData()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    // The copy on standard input does not inherit close-on-exec, so the shell keeps the reading
    // end while the original descriptors close.
    posix_spawn_file_actions_adddup2(&acoes, tubo[0], STDIN_FILENO);
    // Holding the test's own output open would keep a program that reads it waiting for as long as
    // the watcher lives.
    posix_spawn_file_actions_addopen(&acoes, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t atributos;
    posix_spawnattr_init(&atributos);
    // Its own session: a signal to the test's process group leaves it running.
    posix_spawnattr_setflags(&atributos, POSIX_SPAWN_SETSID);
    // The writing end is kept only if the watcher runs, and m_tubo tells the destructor whether
    // there is one to dismiss. The reading end is closed here in both cases, as it belongs to the
    // watcher.
    if (::posix_spawn(&m_vigia, "/bin/sh", &acoes, &atributos, argv.data(), environ) == 0)
        m_tubo = tubo[1];
    else
        ::close(tubo[1]);
    ::close(tubo[0]);
    posix_spawnattr_destroy(&atributos);
    posix_spawn_file_actions_destroy(&acoes);
}
