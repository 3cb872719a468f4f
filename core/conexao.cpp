#include "conexao.h"

#include "configuracoes.h"
#include "plataforma.h"
#include "servidorconfigurado.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace {


void avisar(const QString &texto)
{
    Plataforma::atual().mensagem(QApplication::activeWindow(), texto, QStringLiteral("Erro"), QMessageBox::Critical,
                                 QMessageBox::Ok);
}

// A name that no file holds: `inicio` + `fim`, numbered before `fim` when taken.
QString nomeLivre(const QString &inicio, const QString &fim = {})
{
    QString nome = inicio + fim;
    for (int i = 2; QFileInfo::exists(nome); ++i)
        nome = inicio + QStringLiteral("-%1").arg(i) + fim;
    return nome;
}

// The configured database failed to open: the person is told, and the settings point back at the
// local database unless the failure passes.
void falhouAoAbrir(const QString &falha, bool passageira)
{
    const QString texto = QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ") + falha;
    // A lock, a network hiccup or a server restarting passes: the next save must still go there.
    if (passageira) {
        avisar(texto);
        return;
    }
    avisar(texto + QStringLiteral(" o banco de dados foi definido como local, reinicie o software."));
    if (ServidorConfigurado::escolhido())
        ServidorConfigurado::escolher(false);
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("0"));
    Configuracoes::gravar(Configuracoes::RedeLocal, Configuracoes::SemRede);
}

} // namespace

void ConectarBanco()
{
    // What the store has to tell the person goes through the seam. A file found damaged after it
    // opened fails as if it had not opened.
    Banco::definirAviso(avisar);
    Banco::definirFalhaTardia([](const QString &falha) { falhouAoAbrir(falha, false); });
    bool passageira = false;
    const QString falha = ServidorConfigurado::escolhido() ? Banco::conectar(ServidorConfigurado::ler(), &passageira)
                                                           : Banco::conectar(Banco::arquivoConfigurado(), &passageira);
    if (!falha.isEmpty())
        falhouAoAbrir(falha, passageira);
}

namespace Banco {

Banco::Arquivo arquivoConfigurado()
{
    const QString redeLocal = Configuracoes::ler(Configuracoes::RedeLocal, Configuracoes::SemRede);
    const bool local = redeLocal == Configuracoes::SemRede;
    return {local ? Banco::caminhoLocal() : redeLocal, local,
            Configuracoes::ler(Configuracoes::SenhaBanco, Configuracoes::SenhaPadrao)};
}

QString copiaAnterior(const QDateTime &agora)
{
    const QString quando = agora.toString(QStringLiteral("-yyyy-MM-dd-HHmmss"));
    // A server's rows are kept beside the local database, named after the server's database.
    if (ServidorConfigurado::escolhido())
        return nomeLivre(copiaDoServidor(ServidorConfigurado::ler(), quando), QStringLiteral(".mdb"));
    const QFileInfo atual(arquivoConfigurado().caminho);
    return nomeLivre(atual.absolutePath() + u'/' + atual.completeBaseName() + quando, QStringLiteral(".") + atual.suffix());
}

bool copiarPara(const QString &destino, QString *erro)
{
    return copiarPara(destino, arquivoConfigurado().senha, erro);
}

QString conferirCopia(const QString &origem)
{
    return conferirCopia(origem, arquivoConfigurado());
}

bool restaurar(const QString &origem, const QString &anterior, QString *erro)
{
    if (!ServidorConfigurado::escolhido())
        return restaurar(origem, arquivoConfigurado(), anterior, erro);
    // The copy is checked whole first, as a file's restore checks it: one that is damaged, not ours or
    // of another password is refused in the same words, and the server is not reached.
    if (const QString motivo = conferirCopia(origem); !motivo.isEmpty()) {
        if (erro)
            *erro = motivo;
        return false;
    }
    // The server's rows are kept first, as a file's bytes are; a restore that fails leaves no copy.
    ConectarBanco();
    if (!copiarPara(anterior, erro))
        return false;
    const Envio envio = substituirAgenda(Arquivo{origem, false, arquivoConfigurado().senha}, ServidorConfigurado::ler());
    if (envio.erro.isEmpty())
        return true;
    QFile::remove(anterior);
    if (erro)
        *erro = envio.erro;
    return false;
}

} // namespace Banco
