#include "servidorpostgres.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <unistd.h>

namespace {

QString pastaDosBinarios()
{
    QProcess pgConfig;
    pgConfig.start(QStringLiteral("pg_config"), {QStringLiteral("--bindir")});
    if (pgConfig.waitForFinished(10000) && pgConfig.exitCode() == 0) {
        const QString pasta = QString::fromLocal8Bit(pgConfig.readAllStandardOutput()).trimmed();
        if (QFile::exists(pasta + QStringLiteral("/initdb")))
            return pasta;
    }
    // Debian's pg_config comes with libpq-dev and names the client's folder; the server's is here.
    const QString debian = QStringLiteral("/usr/lib/postgresql/15/bin");
    return QFile::exists(debian + QStringLiteral("/initdb")) ? debian : QString();
}

} // namespace

ServidorPostgres::ServidorPostgres() : m_binarios(pastaDosBinarios())
{
    if (m_binarios.isEmpty()) {
        m_falha = QStringLiteral("PostgreSQL 15 is not installed (scripts/install-deps.sh installs it)");
        return;
    }
    if (!m_pasta.isValid()) {
        m_falha = QStringLiteral("no temporary folder");
        return;
    }
    QDir(m_pasta.path()).mkdir(QStringLiteral("sock"));
    // initdb refuses to run as root: the server then runs as a system user of its own.
    if (geteuid() == 0) {
        m_usuario = QStringLiteral("lumaropg%1").arg(QCoreApplication::applicationPid());
        if (!rodar(QStringLiteral("useradd"), {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                                               QStringLiteral("--shell"), QStringLiteral("/usr/sbin/nologin"), m_usuario})
            || !rodar(QStringLiteral("chown"), {QStringLiteral("-R"), m_usuario, m_pasta.path()})) {
            m_falha = QStringLiteral("could not create the server's user");
            return;
        }
    }
    QString saida;
    if (!rodar(m_binarios + QStringLiteral("/initdb"),
               {QStringLiteral("-N"), QStringLiteral("-D"), m_pasta.filePath(QStringLiteral("data")), QStringLiteral("-U"),
                QStringLiteral("postgres"), QStringLiteral("--auth-local=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                QStringLiteral("--locale=C.UTF-8")},
               &saida)
        || !iniciar()) {
        m_falha = QStringLiteral("the server did not start: ") + saida + m_falha;
        return;
    }
    QString erro;
    if (!executar(QStringLiteral("CREATE ROLE lumaro LOGIN PASSWORD 'senha-dono'"), QStringLiteral("postgres"), &erro)
        || !executar(QStringLiteral("CREATE DATABASE lumaro OWNER lumaro"), QStringLiteral("postgres"), &erro))
        m_falha = erro;
}

ServidorPostgres::~ServidorPostgres()
{
    parar();
    if (!m_usuario.isEmpty())
        rodar(QStringLiteral("userdel"), {m_usuario});
}

bool ServidorPostgres::rodar(const QString &programa, const QStringList &argumentos, QString *saida)
{
    QProcess processo;
    processo.setWorkingDirectory(m_pasta.path());
    processo.setProcessChannelMode(QProcess::MergedChannels);
    const bool comoServidor = !m_usuario.isEmpty() && programa.startsWith(m_binarios);
    if (comoServidor)
        processo.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), m_usuario, QStringLiteral("--"), programa} + argumentos);
    else
        processo.start(programa, argumentos);
    const bool terminou = processo.waitForFinished(60000);
    if (saida)
        *saida = QString::fromLocal8Bit(processo.readAll());
    return terminou && processo.exitStatus() == QProcess::NormalExit && processo.exitCode() == 0;
}

bool ServidorPostgres::iniciar()
{
    const QString opcoes = QStringLiteral("-c listen_addresses='' -c unix_socket_directories=%1 -c fsync=off").arg(soquete());
    QString saida;
    const bool ok = rodar(m_binarios + QStringLiteral("/pg_ctl"),
                          {QStringLiteral("-D"), m_pasta.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                           m_pasta.filePath(QStringLiteral("servidor.log")), QStringLiteral("-w"), QStringLiteral("-o"), opcoes,
                           QStringLiteral("start")},
                          &saida);
    if (!ok)
        m_falha = saida;
    return ok;
}

bool ServidorPostgres::parar()
{
    return rodar(m_binarios + QStringLiteral("/pg_ctl"),
                 {QStringLiteral("-D"), m_pasta.filePath(QStringLiteral("data")), QStringLiteral("-w"), QStringLiteral("-m"),
                  QStringLiteral("fast"), QStringLiteral("stop")});
}

QSqlDatabase ServidorPostgres::conectar(const QString &nome, const QString &usuario, const QString &banco)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
    db.setConnectOptions(QStringLiteral("host=%1").arg(soquete()));
    db.setDatabaseName(banco);
    db.setUserName(usuario);
    db.open();
    return db;
}

bool ServidorPostgres::executar(const QString &sql, const QString &banco, QString *erro)
{
    const QString nome = QStringLiteral("servidor-teste-postgres");
    bool ok = false;
    {
        QSqlDatabase db = conectar(nome, QStringLiteral("postgres"), banco);
        QSqlQuery q(db);
        ok = db.isOpen() && q.exec(sql);
        if (!ok && erro)
            *erro = db.isOpen() ? q.lastError().text() : db.lastError().text();
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}
