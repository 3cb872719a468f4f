#include "conexao.h"

#include "configuracoes.h"
#include "plataforma.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// The file the settings name: the local one or the network path, with the password.
Banco::Arquivo arquivoConfigurado()
{
    const QString redeLocal = Configuracoes::ler(Configuracoes::RedeLocal, Configuracoes::SemRede);
    const bool local = redeLocal == Configuracoes::SemRede;
    return {local ? Banco::caminhoLocal() : redeLocal, local,
            Configuracoes::ler(Configuracoes::SenhaBanco, Configuracoes::SenhaPadrao)};
}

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

} // namespace

void ConectarBanco()
{
    // What the store has to tell the person goes through the seam.
    Banco::definirAviso(avisar);
    bool passageira = false;
    const QString falha = Banco::conectar(arquivoConfigurado(), &passageira);
    if (falha.isEmpty())
        return;
    const QString texto = QStringLiteral("Ocorreu o seguinte erro ao tentar abrir o banco de dados: ") + falha;
    // A lock or a network hiccup passes: the next save must still go to this file.
    if (passageira) {
        avisar(texto);
        return;
    }
    avisar(texto + QStringLiteral(" o banco de dados foi definido como local, reinicie o software."));
    Configuracoes::gravar(Configuracoes::EmRede, QStringLiteral("0"));
    Configuracoes::gravar(Configuracoes::RedeLocal, Configuracoes::SemRede);
}

namespace Banco {

QString copiaAnterior(const QDateTime &agora)
{
    const QFileInfo atual(arquivoConfigurado().caminho);
    return nomeLivre(atual.absolutePath() + u'/' + atual.completeBaseName()
                         + agora.toString(QStringLiteral("-yyyy-MM-dd-HHmmss")),
                     QStringLiteral(".") + atual.suffix());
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
    return restaurar(origem, arquivoConfigurado(), anterior, erro);
}

} // namespace Banco
