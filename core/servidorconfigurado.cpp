#include "servidorconfigurado.h"

#include "configuracoes.h"
#include "conexao.h"
#include "plataforma.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <qt6keychain/keychain.h>

#include <pwd.h>
#include <unistd.h>

namespace ServidorConfigurado {

namespace {

const QString Servico = QStringLiteral("Lumaro");

// What the keyring answered for each account in this run. A load asks before every step, and each
// question to the keyring waits for it in an event loop, or for a desktop prompt, so it is asked once;
// an account it did not answer for stays without a password until the person types one.
QHash<QString, QString> &lidas()
{
    static QHash<QString, QString> senhas;
    return senhas;
}

// One keyring entry per role on a server's database, so that two servers or two roles keep their own.
QString conta(const Banco::Servidor &servidor)
{
    return QStringLiteral("%1@%2:%3/%4").arg(servidor.usuario, servidor.endereco, QString::number(servidor.porta),
                                            servidor.banco);
}

// Runs a keyring job to its end; the person's clicks wait meanwhile.
void esperar(QKeychain::Job &job, const QString &chave)
{
    job.setAutoDelete(false);
    job.setKey(chave);
    QEventLoop laco;
    bool terminou = false;
    QObject::connect(&job, &QKeychain::Job::finished, &laco, [&] {
        terminou = true;
        laco.quit();
    });
    job.start();
    if (!terminou)
        laco.exec(QEventLoop::ExcludeUserInputEvents);
}

// The escaping of the password file's fields: ':' separates them, '\' escapes.
QString escapado(QString campo)
{
    campo.replace(u'\\', QLatin1String("\\\\"));
    campo.replace(u':', QLatin1String("\\:"));
    return campo;
}

// The start of the password file's line for `servidor`, its four fields as libpq matches them for this
// connection: no host is the local socket, named "localhost" there; no role is the system user; no
// database is the role's own.
QString inicioDaLinha(const Banco::Servidor &servidor)
{
    QString usuario = servidor.usuario;
    if (usuario.isEmpty()) {
        const passwd *sistema = getpwuid(geteuid());
        usuario = sistema ? QString::fromLocal8Bit(sistema->pw_name) : QString();
    }
    const QString banco = servidor.banco.isEmpty() ? usuario : servidor.banco;
    const QString host = servidor.endereco.isEmpty() ? QStringLiteral("localhost") : servidor.endereco;
    return escapado(host) + u':' + QString::number(servidor.porta) + u':' + escapado(banco) + u':'
           + escapado(usuario) + u':';
}

// Puts the password of `servidor` in the password file in place of the line it had, or first when it had
// none (libpq takes the first line that matches, and this one names everything); an empty password
// takes the line away. The file is replaced whole, readable by its owner only.
QString reescreverArquivo(const Banco::Servidor &servidor)
{
    const QString caminho = arquivoDeSenhas();
    const QString inicio = inicioDaLinha(servidor);
    QStringList linhas;
    QFile atual(caminho);
    if (atual.exists()) {
        if (!atual.open(QIODevice::ReadOnly))
            return atual.errorString();
        linhas = QString::fromUtf8(atual.readAll()).split(u'\n');
        if (linhas.constLast().isEmpty())
            linhas.removeLast();
    }
    qsizetype lugar = -1;
    for (qsizetype i = linhas.size() - 1; i >= 0; --i) {
        if (linhas[i].startsWith(inicio)) {
            linhas.removeAt(i);
            lugar = i;
        }
    }
    if (servidor.senha.isEmpty() && lugar < 0)
        return {};
    if (!servidor.senha.isEmpty())
        linhas.insert(qMax<qsizetype>(lugar, 0), inicio + escapado(servidor.senha));

    QSaveFile arquivo(caminho);
    if (!arquivo.open(QIODevice::WriteOnly))
        return arquivo.errorString();
    // libpq ignores a password file that others may read; none of it is written before this.
    if (!arquivo.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return arquivo.errorString();
    for (const QString &linha : std::as_const(linhas))
        arquivo.write(linha.toUtf8() + '\n');
    if (!arquivo.commit())
        return arquivo.errorString();
    return {};
}

} // namespace

bool escolhido()
{
    return Configuracoes::ler(Configuracoes::BancoServidor, QStringLiteral("0")) == QLatin1String("1");
}

void escolher(bool servidor)
{
    Configuracoes::gravar(Configuracoes::BancoServidor, servidor ? QStringLiteral("1") : QStringLiteral("0"));
}

Banco::Servidor ler()
{
    Banco::Servidor servidor;
    servidor.endereco = Configuracoes::ler(Configuracoes::ServidorEndereco, {});
    bool numero = false;
    const int porta = Configuracoes::ler(Configuracoes::ServidorPorta, QString::number(servidor.porta)).toInt(&numero);
    if (numero && porta > 0 && porta <= 65535)
        servidor.porta = porta;
    servidor.banco = Configuracoes::ler(Configuracoes::ServidorBanco, {});
    servidor.usuario = Configuracoes::ler(Configuracoes::ServidorUsuario, {});
    servidor.modoTls = Configuracoes::ler(Configuracoes::ServidorTls, servidor.modoTls);
    servidor.arquivoCa = Configuracoes::ler(Configuracoes::ServidorCa, {});
    servidor.senhaDasCopias = Banco::arquivoConfigurado().senha;

    const QString chave = conta(servidor);
    const auto lida = lidas().constFind(chave);
    if (lida != lidas().constEnd()) {
        servidor.senha = *lida;
        return servidor;
    }
    QKeychain::ReadPasswordJob leitura(Servico);
    esperar(leitura, chave);
    if (leitura.error() == QKeychain::NoError)
        servidor.senha = leitura.textData();
    lidas().insert(chave, servidor.senha);
    return servidor;
}

QString gravarSenha(const Banco::Servidor &servidor, QWidget *pai)
{
    const QString chave = conta(servidor);
    const QString arquivo = QDir::toNativeSeparators(arquivoDeSenhas());
    // Kept in the keyring, or else in the file that libpq reads by itself.
    lidas().insert(chave, QString());
    if (servidor.senha.isEmpty()) {
        // A keyring that does not answer keeps nothing to remove; the file may.
        QKeychain::DeletePasswordJob remocao(Servico);
        esperar(remocao, chave);
        const QString falha = reescreverArquivo(servidor);
        if (!falha.isEmpty())
            return QStringLiteral("A senha do servidor não pôde ser apagada do arquivo %1: %2").arg(arquivo, falha);
        return {};
    }

    QKeychain::WritePasswordJob escrita(Servico);
    escrita.setTextData(servidor.senha);
    esperar(escrita, chave);
    if (escrita.error() == QKeychain::NoError) {
        lidas().insert(chave, servidor.senha);
        // Whatever kept it before, the keyring keeps it now: no older copy stays in the clear.
        Banco::Servidor semSenha = servidor;
        semSenha.senha.clear();
        const QString falha = reescreverArquivo(semSenha);
        if (!falha.isEmpty())
            return QStringLiteral("A senha foi guardada no chaveiro, mas a anterior não pôde ser apagada do"
                                  " arquivo %1: %2")
                .arg(arquivo, falha);
        return {};
    }

    const QString falha = reescreverArquivo(servidor);
    if (!falha.isEmpty())
        return QStringLiteral("Nenhum chaveiro da área de trabalho respondeu, e a senha do servidor não pôde ser"
                              " guardada no arquivo %1: %2")
            .arg(arquivo, falha);
    Plataforma::atual().mensagem(pai,
                                 QStringLiteral("Nenhum chaveiro da área de trabalho respondeu. A senha do servidor"
                                                " foi guardada no arquivo de senhas do PostgreSQL, %1, que só o seu"
                                                " usuário pode ler.")
                                     .arg(arquivo),
                                 QStringLiteral("Senha do servidor"), QMessageBox::Warning, QMessageBox::Ok);
    return {};
}

QString arquivoDeSenhas()
{
    const QString definido = qEnvironmentVariable("PGPASSFILE");
    return definido.isEmpty() ? QDir::homePath() + QStringLiteral("/.pgpass") : definido;
}

} // namespace ServidorConfigurado
