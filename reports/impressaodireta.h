#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class Folhas;
class ListaTabela;
class QPainter;

// A printer used as a line device: every line starts at the printable area's left edge, one under
// the other in the painter's font, and a line that no longer fits starts a new page.
class ImpressoraLinhas
{
public:
    ImpressoraLinhas(QPainter &pintor, Folhas &folhas);

    // A text with line breaks takes one line per part. False when the printer fails.
    bool linha(QStringView texto);
    // As many "-" as fit across the printable width.
    bool regua();

private:
    bool umaLinha(const QString &texto);

    QPainter &m_pintor;
    Folhas &m_folhas;
    qreal m_topo = 0;
};

// What a list window shows, as plain lines: `cabecalho`, an empty line, `topo`, an empty line, a rule;
// per row one "Header: text" line per column, both trimmed, and an empty line; a rule; `rodape`. The
// list's selection moves to each row as it is printed and stays on the last one.
bool imprimirLista(ImpressoraLinhas &impressora, ListaTabela &lista, const QString &cabecalho, const QString &topo,
                   const QStringList &rodape);
