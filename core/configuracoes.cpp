/*
 * Looks each key up in an in-memory table first and goes to QSettings only when the key is absent
 * there, for reads and writes alike.
 */
#include "configuracoes.h"

#include <QHash>
#include <QSettings>

namespace Configuracoes {

namespace {
// The settings of this run only, in front of the stored ones.
QHash<QString, QString> sobrepostas;
} // namespace

QString ler(const QString &chave, const QString &padrao)
{
    const auto sobreposta = sobrepostas.constFind(chave);
    if (sobreposta != sobrepostas.constEnd())
        return *sobreposta;
    QSettings s(Aplicacao, Aplicacao);
    s.beginGroup(Secao);
    return s.value(chave, padrao).toString();
}

void gravar(const QString &chave, const QString &valor)
{
    const auto sobreposta = sobrepostas.find(chave);
    // Only keys already in the table stay in memory; SenhaBanco, for one, is still stored
    // permanently during an override.
    if (sobreposta != sobrepostas.end()) {
        *sobreposta = valor;
        return;
    }
    QSettings s(Aplicacao, Aplicacao);
    s.beginGroup(Secao);
    s.setValue(chave, valor);
}

void sobreporBanco(const QString &caminho)
{
    sobrepostas.clear();
    if (!caminho.isEmpty())
        sobrepostas = {{RedeLocal, caminho}, {EmRede, QStringLiteral("1")}, {BancoServidor, QStringLiteral("0")}};
}

QString enderecoSite()
{
    QString site = ler(EnderecoSite, SitePadrao);
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

} // namespace Configuracoes
