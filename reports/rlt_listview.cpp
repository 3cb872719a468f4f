/*
 * Lays a list out as report pages and paints them. Executar checks the list and gives the
 * platform's preview a callback to imprimir, which measures the sheet, has paginar build the pages
 * as lists of placed items, and then has pintar draw them one by one. Layout is kept in twips,
 * 1440 to the inch, and becomes device units only where text is measured or drawn, so the placing
 * does not depend on the printer's resolution. All pages are built before the first is painted,
 * because each footer shows the total page count.
 */
#include "rlt_listview.h"

#include "configuracoes.h"
#include "listatabela.h"
#include "plataforma.h"
#include "textos.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPen>
#include <QTextLayout>

#include <algorithm>

namespace {

// An inch is 2.54 cm or 1440 twips, so a centimetre is about 566.93 twips and a 2 cm margin about
// 1133.86.
constexpr double TwipsPorCm = 1440.0 / 2.54;
// Counts a screen pixel as 1/96 inch whatever the screen's real density: a column 100 pixels wide
// becomes 1500 twips, about 2.65 cm on paper.
constexpr double TwipsPorPixel = 15.0;
constexpr double GapPadrao = 60;
// Inner room of a bordered box, and the rules' widths, in twips.
constexpr double FolgaH = 40;
constexpr double FolgaV = 20;
constexpr double BordaFina = 15;
constexpr double BordaTitulo = 45;
// Gap left under the title box and again under the status box, ahead of the column headers.
constexpr double EntreFaixas = 60;
// The page number field: its width, and how far left of the printable area's right end it starts.
constexpr double LarguraPagina = 2595;
// Starting 2650 twips left of the printable right end and being 2595 wide, the field stops 55
// twips short of that end.
constexpr double RecuoPagina = 2650;
constexpr double RecuoEmitido = 60;

const QColor AzulEscuro(0, 0, 192);
const QColor Cinza(224, 224, 224);
const QString Estatus = QStringLiteral(" Estatus: Exibindo todos os dados");

QFont fonte(const QString &familia, double pontos, bool negrito = false, bool italico = false)
{
    QFont f(familia);
    f.setPointSizeF(pontos);
    f.setBold(negrito);
    f.setItalic(italico);
    return f;
}

// Turns a list column's alignment number into Qt flags: 1 is right, 2 is centred, and every other
// value falls to left. Text is held to the top so that short and long cells of a row begin at the
// same height.
Qt::Alignment alinhamentoDa(int coluna)
{
    switch (coluna) {
    case 1:
        return Qt::AlignRight | Qt::AlignTop;
    case 2:
        return Qt::AlignHCenter | Qt::AlignTop;
    default:
        return Qt::AlignLeft | Qt::AlignTop;
    }
}

// The wrap mode must stay the same as the one linhasDaCaixa measures with, or the drawn text would
// break into other lines than its box was sized for.
QTextOption opcao(const ItemRelatorio &item)
{
    QTextOption o(item.alinhamento);
    o.setWrapMode(item.quebrar ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}

// One line of a wrapped text: where it starts in the text, its length and its height in twips.
struct LinhaDeTexto
{
    qsizetype inicio = 0;
    qsizetype tamanho = 0;
    double altura = 0;
};

// The lines `texto` takes in a box `largura` twips wide, inside the box's inner room.
QList<LinhaDeTexto> linhasDaCaixa(const QString &texto, const QFont &fonteTexto, double largura, bool quebrar,
                                  QPaintDevice *medidas)
{
    QList<LinhaDeTexto> linhas;
    if (texto.isEmpty())
        return linhas;
    // Device units per twip, one factor for each axis: at 600 dpi, 1440 twips are 600 units. Lines
    // are broken in device units, and their heights are divided by ey to come back as twips.
    const double ex = medidas->logicalDpiX() / 1440.0;
    const double ey = medidas->logicalDpiY() / 1440.0;
    QTextLayout layout(texto, fonteTexto, medidas);
    QTextOption o;
    o.setWrapMode(quebrar ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(o);
    layout.beginLayout();
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        // The text gets the box less 40 twips on each side. A box of 80 twips or less would leave
        // nothing or a negative width, so at least 1 device unit is used.
        linha.setLineWidth(qMax(1.0, (largura - 2 * FolgaH) * ex));
        linhas.append({linha.textStart(), linha.textLength(), linha.height() / ey});
    }
    layout.endLayout();
    return linhas;
}

// The part of `texto` that `linhas`, consecutive lines of it, show.
QString trecho(const QString &texto, const QList<LinhaDeTexto> &linhas)
{
    if (linhas.isEmpty())
        return {};
    // Cuts one stretch from the start of the first line to the end of the last, so whatever stood
    // at the breaks between them is kept and the piece can wrap again when it is drawn.
    return texto.mid(linhas.first().inicio, linhas.last().inicio + linhas.last().tamanho - linhas.first().inicio);
}

// Height in twips of a box holding `linhas`, with its inner room; an empty box is as tall as one line.
double alturaDasLinhas(const QList<LinhaDeTexto> &linhas, const QFont &fonteTexto, QPaintDevice *medidas)
{
    double altura = 0;
    for (const LinhaDeTexto &linha : linhas)
        altura += linha.altura;
    altura = qMax(altura, QFontMetricsF(fonteTexto, medidas).height() * 1440.0 / medidas->logicalDpiY());
    return altura + 2 * FolgaV;
}

double alturaDaCaixa(const QString &texto, const QFont &fonteTexto, double largura, bool quebrar, QPaintDevice *medidas)
{
    return alturaDasLinhas(linhasDaCaixa(texto, fonteTexto, largura, quebrar, medidas), fonteTexto, medidas);
}

} // namespace

QString agoraPorExtenso()
{
    // The clock is read once, so the date and the time belong to the same moment even around
    // midnight.
    const QDateTime agora = Plataforma::atual().agora();
    return Textos::dataLonga(agora.date()) + QStringLiteral(" às ") + Textos::horaLonga(agora.time());
}

void posicionarColunas(QList<CampoRelatorio> &campos, double larguraImprimivel, double gap)
{
    // With a printable width of 5000 and a gap of 60, columns of 2000, 2000 and 1500 start at 0
    // and 2060, and the third, at 4120, would end at 5620 and is dropped. The comparison is
    // strict, so a column ending exactly at the edge is dropped too.
    double posicao = 0;
    bool estourou = false;
    for (CampoRelatorio &campo : campos) {
        campo.impressa = false;
        if (!estourou && posicao + campo.largura < larguraImprimivel) {
            campo.esquerda = posicao;
            if (campo.dimensionada) {
                posicao += campo.largura + gap;
                campo.impressa = true;
            }
        } else {
            // Stays set for the rest of the loop, so a narrower column further right does not slip
            // in: what prints is an unbroken run of the visible columns from the left.
            estourou = true;
        }
    }
}

// A listed code shows its fixed text as information and ignores descricao. Only an unlisted code
// opens the critical box, with its number and, when there is one, the description on the next
// line.
void erroRelatorio(QWidget *pai, qint32 codigo, const QString &descricao)
{
    using namespace ErroRelatorio;
    static const struct
    {
        qint32 codigo;
        const char *texto;
    } Mensagens[] = {
        {Base + 1001, "É necessário existir uma impressora instalada no sistema"},
        {Base + 1002, "Não há registros a imprimir"},
        {Base + 1003, "Não foi definida a seção de detalhe do relatório"},
        {Base + 1004, "A configuração das seções de grupos está incorreta"},
        {Base + 1005, "Foi definido um cursor do tipo Forward-Only para o recordset do relatório."},
        {Base + 1006, "A página configurada para o relatório não possuí espaço suficiente para a impressão"},
        {Base + 1007, "Já existe um relatório em andamento"},
    };
    const QString titulo = QStringLiteral("Impressão");
    for (const auto &m : Mensagens) {
        if (m.codigo == codigo) {
            Plataforma::atual().mensagem(pai, QString::fromUtf8(m.texto), titulo, QMessageBox::Information);
            return;
        }
    }
    QString texto = QStringLiteral("Erro não previsto:") + QString::number(codigo);
    if (!descricao.isEmpty())
        texto += QStringLiteral("\r\n") + descricao;
    Plataforma::atual().mensagem(pai, texto, titulo, QMessageBox::Critical);
}

void rlt_ListView::Margens(double esquerda, double direita)
{
    m_margemEsquerda = esquerda;
    m_margemDireita = direita;
}

void rlt_ListView::Pagina(double margemInferior, int espacoSumario)
{
    m_margemInferior = margemInferior;
    m_espacoSumario = espacoSumario;
}

void rlt_ListView::Executar()
{
    if (!m_grid)
        return;
    // Static, so shared by every rlt_ListView in the program: a report asked for while another
    // one's preview call is still running gets the message, even from another window.
    static bool emAndamento = false;
    if (emAndamento) {
        erroRelatorio(m_pai, ErroRelatorio::EmAndamento);
        return;
    }
    m_grid->update();
    if (m_grid->contagem() == 0) {
        erroRelatorio(m_pai, ErroRelatorio::SemRegistros);
        return;
    }
    emAndamento = true;
    // Both callbacks hold this, so the report object has to stay alive for as long as the preview
    // may call them.
    Plataforma::atual().visualizarImpressao(
        m_pai,
        [this](Folhas &folhas) {
            // A 0 comes both from a sheet too narrow for the first column and from one too short
            // to leave room between header and footer; the same message serves for both.
            if (imprimir(folhas) == 0)
                erroRelatorio(m_pai, ErroRelatorio::PaginaEstreita);
        },
        [this] { erroRelatorio(m_pai, ErroRelatorio::SemImpressora); });
    emAndamento = false;
}

int rlt_ListView::imprimir(Folhas &folhas) const
{
    QPaintDevice *dispositivo = folhas.dispositivo();
    // The device's size in twips: 4960 units at 600 dpi are 11904 twips.
    const QSizeF folha(dispositivo->width() * 1440.0 / dispositivo->logicalDpiX(),
                       dispositivo->height() * 1440.0 / dispositivo->logicalDpiY());
    const QList<PaginaRelatorio> paginas = paginar(folha, dispositivo);
    if (paginas.isEmpty())
        return 0;
    QPainter pintor(dispositivo);
    for (qsizetype i = 0; i < paginas.size(); ++i) {
        // The painter opens on the first sheet, so a new one is asked for only from the second
        // page on. If that fails, the result is the number of pages already painted.
        if (i > 0 && !folhas.novaPagina())
            return int(i);
        pintar(pintor, paginas[i]);
    }
    return int(paginas.size());
}

// Works in one pass: places the columns, prepares the header once, fills pages row by row, then
// adds the summary and the footers. y is the next free height on the last page, and rows live
// between inicioDetalhe and topoRodape. The result is empty without a list, when no column fits
// across, or when header and footer meet.
QList<PaginaRelatorio> rlt_ListView::paginar(QSizeF folha, QPaintDevice *medidas) const
{
    if (!m_grid)
        return {};
    const double esquerda = m_margemEsquerda * TwipsPorCm;
    // A sheet of 11904 twips with 2 cm on each side leaves about 9636 twips for the columns.
    const double imprimivel = folha.width() - esquerda - m_margemDireita * TwipsPorCm;
    QList<CampoRelatorio> campos(m_grid->colunas());
    for (int i = 0; i < campos.size(); ++i) {
        // As wide as on screen, where the user may have dragged a header.
        const int largura = m_grid->isColumnHidden(i) ? 0 : m_grid->header()->sectionSize(i);
        campos[i].dimensionada = largura > 0;
        campos[i].largura = largura > 0 ? largura * TwipsPorPixel : 0;
    }
    posicionarColunas(campos, imprimivel, GapColunas == 0 ? GapPadrao : GapColunas);
    if (imprimivel <= 0 || std::none_of(campos.begin(), campos.end(), [](const CampoRelatorio &c) { return c.impressa; }))
        return {};

    // Rows and column headers take the font the list has at this moment, so a size the caller sets
    // on the list beforehand is the size printed.
    const QFont fonteLista = m_grid->font();
    QFont fonteCabecalho = fonteLista;
    fonteCabecalho.setBold(true);
    const QFont fonteTitulo = fonte(QStringLiteral("Arial Black"), 14.25, true, true);
    const QFont fonteRotulo = fonte(QStringLiteral("Arial"), 9.75);
    const QFont fonteSumario = fonte(QStringLiteral("Arial"), 9.75, true);
    const QFont fonteRodape = fonte(QStringLiteral("Arial"), 8.25);

    // The page header, the same on every page.
    PaginaRelatorio cabecalho;
    double y = m_margemSuperior * TwipsPorCm;
    double h = alturaDaCaixa(m_titulo, fonteTitulo, imprimivel, false, medidas);
    cabecalho << ItemRelatorio{QRectF(esquerda, y, imprimivel, h), m_titulo, fonteTitulo, Qt::AlignCenter, false, {},
                               AzulEscuro, BordaTitulo};
    y += h + EntreFaixas;
    h = alturaDaCaixa(Estatus, fonteRotulo, imprimivel, false, medidas);
    cabecalho << ItemRelatorio{QRectF(esquerda, y, imprimivel, h), Estatus, fonteRotulo, Qt::AlignLeft | Qt::AlignVCenter,
                               false, {}, Qt::black, BordaFina};
    y += h + EntreFaixas;
    // The tallest wrapped heading sets one height for all header boxes, so they end level and the
    // rows can start right below.
    h = 0;
    for (int i = 0; i < campos.size(); ++i)
        if (campos[i].impressa)
            h = qMax(h, alturaDaCaixa(m_grid->coluna(i).cabecalho, fonteCabecalho, campos[i].largura, true, medidas));
    for (int i = 0; i < campos.size(); ++i)
        if (campos[i].impressa)
            cabecalho << ItemRelatorio{QRectF(esquerda + campos[i].esquerda, y, campos[i].largura, h),
                                       m_grid->coluna(i).cabecalho,
                                       fonteCabecalho,
                                       alinhamentoDa(m_grid->coluna(i).alinhamento),
                                       true,
                                       Cinza,
                                       Qt::black,
                                       BordaFina};
    const double inicioDetalhe = y + h;

    const double alturaRodape = alturaDaCaixa(QStringLiteral("Página"), fonteRodape, imprimivel, false, medidas);
    // Measured up from the bottom margin; on every page this is both the footer's top and the
    // lower limit for rows.
    const double topoRodape = folha.height() - m_margemInferior * TwipsPorCm - alturaRodape;
    if (topoRodape <= inicioDetalhe)
        return {};

    QList<PaginaRelatorio> paginas{cabecalho};
    y = inicioDetalhe;
    // Opens a new page, with a copy of the header, when altura does not fit in what is left. The
    // second test keeps a block on a page that has no rows yet, where moving it would gain no room
    // and leave an empty page behind.
    const auto caber = [&](double altura) {
        if (y + altura > topoRodape && y > inicioDetalhe) {
            paginas << cabecalho;
            y = inicioDetalhe;
        }
    };
    // Places the cell on the last page of the list, so a new page must be added before the cells
    // that belong on it.
    const auto celula = [&](int i, double topo, double altura, const QString &texto) {
        paginas.last() << ItemRelatorio{QRectF(esquerda + campos[i].esquerda, topo, campos[i].largura, altura),
                                        texto,
                                        fonteLista,
                                        alinhamentoDa(m_grid->coluna(i).alinhamento),
                                        true,
                                        {},
                                        Qt::black,
                                        BordaFina};
    };
    for (int linha = 0; linha < m_grid->contagem(); ++linha) {
        // Each printed cell is broken into lines once; the lines give the row's height here and
        // the pieces below if the row has to be split.
        QList<QList<LinhaDeTexto>> linhasDe(campos.size());
        h = 0;
        for (int i = 0; i < campos.size(); ++i)
            if (campos[i].impressa) {
                linhasDe[i] = linhasDaCaixa(m_grid->texto(linha, i), fonteLista, campos[i].largura, true, medidas);
                h = qMax(h, alturaDasLinhas(linhasDe[i], fonteLista, medidas));
            }
        // A row that fits no page starts where it is; any other starts on the next page when it does not fit.
        if (h <= topoRodape - inicioDetalhe)
            caber(h);
        if (y + h <= topoRodape) {
            // Every cell takes the height of the tallest one, so the borders of a row line up.
            for (int i = 0; i < campos.size(); ++i)
                if (campos[i].impressa)
                    celula(i, y, h, m_grid->texto(linha, i));
            y += h;
            continue;
        }
        // Taller than a page's room: each page takes the lines of every cell that fit, the rest goes on.
        QList<qsizetype> feitas(campos.size(), 0);
        // Take a cell of 30 lines of 200 twips, starting on a fresh page with 4040 twips of room.
        // Inner room takes 40, so 20 lines fill the remaining 4000; the next page takes the last
        // 10. feitas goes 0, 20, 30 and the loop ends.
        for (;;) {
            const double espaco = topoRodape - y - 2 * FolgaV;
            QList<qsizetype> ate = feitas;
            bool cabe = false;
            for (int i = 0; i < campos.size(); ++i) {
                double soma = 0;
                while (ate[i] < linhasDe[i].size() && soma + linhasDe[i][ate[i]].altura <= espaco)
                    soma += linhasDe[i][ate[i]++].altura;
                cabe = cabe || ate[i] > feitas[i];
            }
            // Not one line of the cells fits under the rows above, so the row tries again on a
            // fresh page. There y equals inicioDetalhe and this branch is closed, which keeps it
            // from adding pages without end.
            if (!cabe && y > inicioDetalhe) {
                paginas << cabecalho;
                y = inicioDetalhe;
                continue;
            }
            // A line taller than a whole page's room still goes, one per page, so the row comes to an end.
            if (!cabe)
                for (int i = 0; i < campos.size(); ++i)
                    ate[i] = qMin(ate[i] + 1, linhasDe[i].size());
            h = 0;
            QStringList textos;
            for (int i = 0; i < campos.size(); ++i) {
                const QList<LinhaDeTexto> pedaco = linhasDe[i].mid(feitas[i], ate[i] - feitas[i]);
                // A cell that ran out of lines gives an empty piece; its box is still drawn,
                // blank, at the height of the others.
                h = qMax(h, alturaDasLinhas(pedaco, fonteLista, medidas));
                textos << trecho(m_grid->texto(linha, i), pedaco);
            }
            for (int i = 0; i < campos.size(); ++i)
                if (campos[i].impressa)
                    celula(i, y, h, textos[i]);
            y += h;
            feitas = ate;
            bool fim = true;
            for (int i = 0; i < campos.size(); ++i)
                fim = fim && feitas[i] == linhasDe[i].size();
            if (fim)
                break;
            // Reached only while lines remain. After the last piece no page is added, and the next
            // row follows directly below it.
            paginas << cabecalho;
            y = inicioDetalhe;
        }
    }

    // The summary, once, after the last row.
    const QList<std::pair<QString, QFont>> sumario = {
        {Estatus, fonteRotulo},
        {TextoCopyright, fonteSumario},
        {QStringLiteral("Visite nosso site: ") + Configuracoes::enderecoSite(), fonteSumario},
    };
    // Points become twips at 20 to 1, so 6 points are 120 twips. The space and all the texts are
    // summed first, so that caber moves them to a new page together instead of splitting them.
    double alturaSumario = m_espacoSumario * 20.0;
    for (const auto &[texto, f] : sumario)
        alturaSumario += alturaDaCaixa(texto, f, imprimivel, true, medidas);
    caber(alturaSumario);
    y += m_espacoSumario * 20.0;
    for (qsizetype k = 0; k < sumario.size(); ++k) {
        h = alturaDaCaixa(sumario[k].first, sumario[k].second, imprimivel, true, medidas);
        paginas.last() << ItemRelatorio{QRectF(esquerda, y, imprimivel, h), sumario[k].first, sumario[k].second,
                                        Qt::AlignHCenter | Qt::AlignVCenter, true, {},
                                        k == 0 ? QColor(Qt::black) : QColor(), k == 0 ? BordaFina : 0};
        y += h;
    }

    // The page footer, now that the page count is known.
    const QString emitido = QStringLiteral("Emitido em ") + agoraPorExtenso();
    for (qsizetype p = 0; p < paginas.size(); ++p) {
        ItemRelatorio regua;
        regua.area = QRectF(esquerda, topoRodape, imprimivel, 0);
        regua.regua = true;
        paginas[p] << regua;
        // Ends exactly where the page number field starts: it begins 60 twips in and is 2650 + 60
        // narrower than the printable width.
        paginas[p] << ItemRelatorio{QRectF(esquerda + RecuoEmitido, topoRodape, imprimivel - RecuoPagina - RecuoEmitido, alturaRodape),
                                    emitido, fonteRodape, Qt::AlignLeft | Qt::AlignVCenter, false, {}, {}, 0};
        paginas[p] << ItemRelatorio{QRectF(esquerda + imprimivel - RecuoPagina, topoRodape, LarguraPagina, alturaRodape),
                                    QStringLiteral("Página atual: %1 de %2").arg(p + 1).arg(paginas.size()), fonteRodape,
                                    Qt::AlignRight | Qt::AlignVCenter, false, {}, {}, 0};
    }
    return paginas;
}

// Draws the items in list order and, within each, the background before the text and the border,
// since a later fill would cover them. Each axis is scaled by the target's own density.
void rlt_ListView::pintar(QPainter &pintor, const PaginaRelatorio &pagina)
{
    const double ex = pintor.device()->logicalDpiX() / 1440.0;
    const double ey = pintor.device()->logicalDpiY() / 1440.0;
    for (const ItemRelatorio &item : pagina) {
        const QRectF area(item.area.x() * ex, item.area.y() * ey, item.area.width() * ex, item.area.height() * ey);
        if (item.regua) {
            pintor.setPen(QPen(Qt::black, BordaFina * ey));
            pintor.drawLine(area.topLeft(), area.topRight());
            continue;
        }
        if (item.fundo.isValid())
            pintor.fillRect(area, item.fundo);
        if (!item.texto.isEmpty()) {
            pintor.setFont(item.fonte);
            pintor.setPen(Qt::black);
            // Takes off the same inner room that the box heights were given when measured, so the
            // text gets the space it was sized for.
            pintor.drawText(area.adjusted(FolgaH * ex, FolgaV * ey, -FolgaH * ex, -FolgaV * ey), item.texto, opcao(item));
        }
        if (item.borda.isValid()) {
            // The pen is centred on the box's edge, so the touching borders of two rows fall on
            // each other: a 15 twip line reaches 7.5 to each side.
            QPen caneta(item.borda, item.larguraBorda * ex);
            caneta.setJoinStyle(Qt::MiterJoin);
            pintor.setPen(caneta);
            pintor.setBrush(Qt::NoBrush);
            pintor.drawRect(area);
        }
    }
}
