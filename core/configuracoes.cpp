#include "configuracoes.h"

#include <QSettings>

namespace Configuracoes {

QString ler(const QString &chave, const QString &padrao)
{
    QSettings s(Aplicacao, Aplicacao);
    s.beginGroup(Secao);
    return s.value(chave, padrao).toString();
}

void gravar(const QString &chave, const QString &valor)
{
    QSettings s(Aplicacao, Aplicacao);
    s.beginGroup(Secao);
    s.setValue(chave, valor);
}

QString enderecoSite()
{
    QString site = ler(EnderecoSite, SitePadrao);
    while (site.endsWith(u'/'))
        site.chop(1);
    return site;
}

} // namespace Configuracoes
