/*
 * Answers the program's platform calls from prepared data and keeps a record of them, so tests
 * need neither dialogs nor a printer. Printing paints on a GravadorPaginas, whose paint engine
 * turns draw calls into PaginaGravada records; these are copied to `paginas` once painting ends.
 * linhasImpressas then works back from text positions to lines. When `pdf` is set, a QPrinter
 * writes the file instead and `paginas` stays empty.
 */
#include "plataformafalsa.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>
#include <QTextItem>

#include <algorithm>
#include <climits>

// The object puts itself in place for its own lifetime. The destructor installs null whichever
// instance is current, so two lifetimes should not overlap.
PlataformaFalsa::PlataformaFalsa()
{
    Plataforma::instalar(this);
}

PlataformaFalsa::~PlataformaFalsa()
{
    Plataforma::instalar(nullptr);
}

QMessageBox::StandardButton PlataformaFalsa::mensagem(QWidget *, const QString &texto, const QString &titulo,
                                                      QMessageBox::Icon icone, QMessageBox::StandardButtons botoes)
{
    mensagens.append({texto, titulo, icone, botoes});
    // Runs after the message is recorded and before an answer is taken, so the callback can still
    // queue the reply to this very message.
    if (aoMostrarMensagem)
        aoMostrarMensagem(mensagens.last());
    if (!respostas.isEmpty())
        return respostas.dequeue();
    // Tries the flags from the lowest bit up: for Yes (0x4000) and No (0x10000) it gives Yes. The
    // loop ends when the shift pushes the bit out and leaves 0.
    for (unsigned bit = 1; bit; bit <<= 1)
        if (botoes.testFlag(QMessageBox::StandardButton(bit)))
            return QMessageBox::StandardButton(bit);
    return QMessageBox::NoButton;
}

// Input boxes and both file dialogs take from the same queue `textos`, so answers must be queued
// in the order the calls come. A null string stands for a cancelled dialog.
QString PlataformaFalsa::entrada(QWidget *, const QString &pergunta, const QString &titulo, const QString &proposto)
{
    dialogos.append({QStringLiteral("entrada"), titulo, pergunta, proposto});
    return textos.isEmpty() ? QString() : textos.dequeue();
}

QString PlataformaFalsa::arquivoAbrir(QWidget *, const QString &titulo, const QString &filtro, const QString &nome)
{
    dialogos.append({QStringLiteral("abrir"), titulo, filtro, nome});
    return textos.isEmpty() ? QString() : textos.dequeue();
}

QString PlataformaFalsa::arquivoSalvar(QWidget *, const QString &titulo, const QString &filtro, const QString &nome)
{
    dialogos.append({QStringLiteral("salvar"), titulo, filtro, nome});
    return textos.isEmpty() ? QString() : textos.dequeue();
}

bool PlataformaFalsa::abrirEndereco(const QUrl &endereco)
{
    enderecos.append(endereco);
    return abrirFunciona;
}

// Keeps the whole candidate list as one entry and reports that no program started.
bool PlataformaFalsa::iniciarPrograma(const QStringList &candidatos)
{
    programas.append(candidatos);
    return false;
}

void PlataformaFalsa::bipe()
{
    ++bipes;
}

QDateTime PlataformaFalsa::agora()
{
    return relogio;
}

void PlataformaFalsa::visualizarImpressao(QWidget *, const std::function<void(Folhas &)> &pintar,
                                          const std::function<void()> &semImpressora)
{
    ++visualizacoes;
    paginas.clear();
    if (!pdf.isEmpty()) {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        FolhasImpressora folhas(impressora);
        pintar(folhas);
    } else {
        GravadorPaginas gravador(folha);
        pintar(gravador);
        // Copied out before the recorder goes, and before aoVisualizar runs, so the callback can
        // already inspect the pages.
        paginas = gravador.paginas();
    }
    if (aoVisualizar)
        aoVisualizar();
    if (imprimirSemImpressora)
        semImpressora();
}

namespace {

// Sheets that refuse a new page once `paginas` pages are written; a negative count never refuses.
class FolhasQueFalham : public Folhas
{
public:
    // The first page exists without a call to novaPagina, so a limit of 3 leaves 2 further pages:
    // two calls succeed and the third is refused. -1 marks no limit and is never counted down.
    FolhasQueFalham(Folhas &folhas, int paginas) : m_folhas(folhas), m_restantes(paginas < 0 ? -1 : paginas - 1) {}
    QPaintDevice *dispositivo() override { return m_folhas.dispositivo(); }
    bool novaPagina() override
    {
        if (m_restantes == 0)
            return false;
        if (m_restantes > 0)
            --m_restantes;
        return m_folhas.novaPagina();
    }

private:
    Folhas &m_folhas;
    int m_restantes;
};

} // namespace

bool PlataformaFalsa::imprimirNaPadrao(const std::function<bool(QPainter &, Folhas &)> &escrever)
{
    ++impressoesDiretas;
    paginas.clear();
    if (semImpressoraPadrao)
        return false;
    if (!pdf.isEmpty()) {
        QPrinter impressora(QPrinter::HighResolution);
        impressora.setOutputFormat(QPrinter::PdfFormat);
        impressora.setOutputFileName(pdf);
        return imprimirDocumento(impressora, escrever);
    }
    GravadorPaginas gravador(folha);
    FolhasQueFalham folhas(gravador, paginasAteFalhar);
    // The painter works on the recorder itself, since the wrapper only steps in when a new page is
    // asked for.
    QPainter pintor(&gravador);
    const bool escrito = escrever(pintor, folhas);
    pintor.end();
    // Pages finished before a refusal are kept even when `escrever` returns false.
    paginas = gravador.paginas();
    return escrito;
}

QList<QStringList> PlataformaFalsa::linhasImpressas() const
{
    // Serves only as a measuring device: font metrics must use the same 1440 dots per inch as the
    // recorded positions.
    GravadorPaginas medida(folha);
    QList<QStringList> saida;
    for (const PaginaGravada &pagina : paginas) {
        QStringList linhas;
        for (const PaginaGravada::Texto &texto : pagina.textos) {
            const QFontMetricsF medidas(texto.fonte, &medida);
            // The recorded y is the baseline, so taking off the ascent gives the top of the line.
            // With ascent 200 and spacing 240, a baseline at 680 gives 480 / 240 = 2, the third
            // line. This holds for text set from the top of the sheet at its font's own spacing.
            const qsizetype linha = qRound((texto.posicao.y() - medidas.ascent()) / medidas.lineSpacing());
            while (linhas.size() <= linha)
                linhas.append(QString());
            // Runs on the same line are joined in painting order, with no blank put between them.
            linhas[linha] += texto.texto;
        }
        saida.append(linhas);
    }
    return saida;
}

bool PaginaGravada::mostra(const QString &texto) const
{
    // Compares whole runs: a longer run that contains the text does not count, nor does text split
    // over two runs.
    return std::any_of(textos.begin(), textos.end(), [&texto](const Texto &t) { return t.texto == texto; });
}

// Claims every feature so that QPainter hands primitives over without emulating them. Text and
// boxes are stored and lines are only counted; pixmaps, paths and polygons leave no trace. State
// changes are ignored too, so pens and clipping are not recorded.
class GravadorPaginas::Motor : public QPaintEngine
{
public:
    explicit Motor(GravadorPaginas *gravador) : QPaintEngine(QPaintEngine::AllFeatures), m_gravador(gravador) {}

    bool begin(QPaintDevice *) override
    {
        // Only the first painter creates a page; a later one on the same recorder goes on with the
        // last page.
        if (m_gravador->m_paginas.isEmpty())
            m_gravador->m_paginas.append(PaginaGravada());
        return true;
    }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawRects(const QRectF *retangulos, int quantos) override
    {
        for (int i = 0; i < quantos; ++i)
            m_gravador->m_paginas.last().retangulos.append(retangulos[i]);
    }
    void drawLines(const QLineF *, int quantas) override { m_gravador->m_paginas.last().linhas += quantas; }
    void drawTextItem(const QPointF &posicao, const QTextItem &item) override
    {
        m_gravador->m_paginas.last().textos.append({item.text(), posicao, item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

private:
    GravadorPaginas *m_gravador;
};

GravadorPaginas::GravadorPaginas(QSizeF folha) : m_folha(folha), m_motor(new Motor(this)) {}

GravadorPaginas::~GravadorPaginas()
{
    delete m_motor;
}

bool GravadorPaginas::novaPagina()
{
    // A running painter needs no restart, because the engine writes to whatever page is last.
    m_paginas.append(PaginaGravada());
    return true;
}

QPaintEngine *GravadorPaginas::paintEngine() const
{
    return m_motor;
}

// Qt asks here for the sheet's size and resolution. A4 at 11906 by 16838 twips gives 210 by 297
// mm, and a 12 point font becomes 12 * 1440 / 72 = 240 units high.
int GravadorPaginas::metric(PaintDeviceMetric metrica) const
{
    switch (metrica) {
    case PdmWidth:
        return int(m_folha.width());
    case PdmHeight:
        return int(m_folha.height());
    case PdmWidthMM:
        return int(m_folha.width() * 25.4 / 1440);
    case PdmHeightMM:
        return int(m_folha.height() * 25.4 / 1440);
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 1440;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt divides this value by the same scale, which yields a ratio of 1; a plain 1 here would
        // come out as almost 0.
        return int(QPaintDevice::devicePixelRatioFScale());
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    }
    return 0;
}
