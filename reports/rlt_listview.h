#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>

class Folhas;
class ListaTabela;
class QPaintDevice;
class QPainter;
class QWidget;

// One thing printed on a page, placed in twips from the sheet's top-left corner.
struct ItemRelatorio
{
    QRectF area;
    QString texto;
    QFont fonte;
    Qt::Alignment alinhamento = Qt::AlignLeft | Qt::AlignTop;
    bool quebrar = false;    // wraps within the area's width
    QColor fundo;            // none when invalid
    QColor borda;            // none when invalid
    double larguraBorda = 0; // twips
    bool regua = false;      // a rule along the area's top instead of a text
};
using PaginaRelatorio = QList<ItemRelatorio>;

// A report column: its header and detail fields share the placement.
struct CampoRelatorio
{
    double largura = 0;        // twips; a hidden column keeps 0
    bool dimensionada = false; // the list column has a width
    double esquerda = 0;       // twips from the printable area's left edge
    bool impressa = false;
};

// Now, as the footers of saves and prints write it: the long date, " às ", the long time.
QString agoraPorExtenso();

// Left to right with `gap` twips between printed columns; hidden columns take no room, and the
// first column that would reach `larguraImprimivel` is dropped with every later one.
void posicionarColunas(QList<CampoRelatorio> &campos, double larguraImprimivel, double gap);

// The errors a report can meet, as the person reads them, titled "Impressão".
namespace ErroRelatorio {
constexpr qint32 Base = qint32(0x80040000);
constexpr qint32 SemImpressora = Base + 1001;
constexpr qint32 SemRegistros = Base + 1002;
constexpr qint32 PaginaEstreita = Base + 1006;
constexpr qint32 EmAndamento = Base + 1007;
} // namespace ErroRelatorio
void erroRelatorio(QWidget *pai, qint32 codigo, const QString &descricao = {});

// A list printed as a paginated report: one column per list column with its width and alignment, one
// detail line per row, a title band, column headers and a footer with the page count on every page,
// and a summary at the end. Reads only the list.
class rlt_ListView
{
public:
    explicit rlt_ListView(QWidget *pai) : m_pai(pai) {}

    void Grid(ListaTabela *lista) { m_grid = lista; }
    void Titulo(const QString &titulo) { m_titulo = titulo; }
    // Page settings: side margins and the bottom margin in centimetres, and the space in points left
    // above the summary.
    void Margens(double esquerda, double direita);
    void Pagina(double margemInferior, int espacoSumario);

    // Shows the report in a print preview; an empty list is reported instead.
    void Executar();

    // The pages on sheets of `folha` twips, texts measured as `medidas` paints them; empty when the
    // page cannot hold a column.
    QList<PaginaRelatorio> paginar(QSizeF folha, QPaintDevice *medidas) const;
    static void pintar(QPainter &pintor, const PaginaRelatorio &pagina);
    // Lays out and paints every page; returns how many, 0 when the page cannot hold a column.
    int imprimir(Folhas &folhas) const;

    // Twips between printed columns; 0 leaves the default of 60.
    qint16 GapColunas = 0;

private:
    QWidget *m_pai;
    ListaTabela *m_grid = nullptr;
    QString m_titulo;
    double m_margemEsquerda = 2.35;
    double m_margemDireita = 2.0;
    double m_margemSuperior = 2.0;
    double m_margemInferior = 1.0;
    int m_espacoSumario = 6;
};
