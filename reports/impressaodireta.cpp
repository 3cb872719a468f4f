/*
 * Prints a list as plain text lines on a page device. imprimirLista sends the heading, every cell
 * and the closing texts through ImpressoraLinhas, which keeps the height already used on the sheet
 * and asks Folhas for a new page when a line would pass the bottom. The first false from a line
 * stops the print and is handed up to the caller.
 */
#include "impressaodireta.h"

#include "listatabela.h"
#include "plataforma.h"
#include "textos.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

ImpressoraLinhas::ImpressoraLinhas(QPainter &pintor, Folhas &folhas) : m_pintor(pintor), m_folhas(folhas) {}

bool ImpressoraLinhas::linha(QStringView texto)
{
    for (QStringView parte : texto.split(u'\n')) {
        // Splitting at the line feed leaves the carriage return of a "\r\n" break on the part
        // before it: "a\r\nb" must print as "a" and "b". An empty text still gives one empty part,
        // so it takes one blank line.
        if (parte.endsWith(u'\r'))
            parte.chop(1);
        if (!umaLinha(parte.toString()))
            return false;
    }
    return true;
}

bool ImpressoraLinhas::umaLinha(const QString &texto)
{
    const QFontMetricsF medidas(m_pintor.font(), m_folhas.dispositivo());
    // A page too short for even one line still takes one, so that printing always ends.
    if (m_topo > 0 && m_topo + medidas.height() > m_folhas.dispositivo()->height()) {
        if (!m_folhas.novaPagina())
            return false;
        m_topo = 0;
    }
    if (!texto.isEmpty())
        m_pintor.drawText(QPointF(0, m_topo + medidas.ascent()), texto);
    m_topo += medidas.lineSpacing();
    return true;
}

bool ImpressoraLinhas::regua()
{
    const QFontMetricsF medidas(m_pintor.font(), m_folhas.dispositivo());
    const qreal traco = medidas.horizontalAdvance(u'-');
    const qreal largura = m_folhas.dispositivo()->width();
    qreal posicao = 0;
    qsizetype tracos = 0;
    // Only whole hyphens count: a width of 100 with a hyphen of 8 gives 12. Without the test on
    // traco, a zero advance would keep the loop going forever.
    while (traco > 0 && posicao + traco <= largura) {
        posicao += traco;
        ++tracos;
    }
    return umaLinha(QString(tracos, u'-'));
}

bool imprimirLista(ImpressoraLinhas &impressora, ListaTabela &lista, const QString &cabecalho, const QString &topo,
                   const QStringList &rodape)
{
    if (!impressora.linha(cabecalho) || !impressora.linha(u"") || !impressora.linha(topo) || !impressora.linha(u"")
        || !impressora.regua())
        return false;
    const int colunas = lista.colunas();
    for (int linha = 0; linha < lista.contagem(); ++linha) {
        lista.selecionar(linha);
        for (int coluna = 0; coluna < colunas; ++coluna) {
            if (!impressora.linha(Textos::aparar(lista.coluna(coluna).cabecalho) + QStringLiteral(": ")
                                  + Textos::aparar(lista.texto(linha, coluna))))
                return false;
        }
        if (!impressora.linha(u""))
            return false;
    }
    if (!impressora.regua())
        return false;
    for (const QString &texto : rodape)
        if (!impressora.linha(texto))
            return false;
    return true;
}
