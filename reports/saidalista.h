#pragma once

#include "c_relatorios.h"

#include <QString>

#include <functional>

class ListaTabela;
class QIODevice;
class QLabel;
class QProgressBar;
class QWidget;

// The texts by which the saves and prints of one list window differ from another's.
struct TextosLista
{
    QString tituloTXT;       // title of the save dialog for a text file
    QString tituloHTML;      // title of the save dialog for an HTML page
    QString cabecalhoTXT;    // first line of the text file
    QString cabecalhoHTML;   // title and bold heading of the page
    QString tituloImpressao; // title of the printed report, or the heading of a direct print
};

// Writes `nome` through a temporary file that replaces it only when every byte was written. Returns ""
// on success, else the reason: the system's, or ours where it gives none.
QString gravarArquivo(const QString &nome, const std::function<void(QIODevice &)> &escrever);

// The saves and prints of one list window: what it shows (its list and its `lbltopo` line) as a text
// file, an HTML page or a printout. Owns the window's exporter, bound to its progress bar.
class SaidaLista
{
public:
    SaidaLista(QWidget *janela, ListaTabela *lista, QLabel *lbltopo, QProgressBar *barraprogresso);

    void TXT(const TextosLista &textos);
    void HTML(const TextosLista &textos);
    // The list as a paginated report in a print preview; the list's font is at 8 points meanwhile.
    void Imprimir(const TextosLista &textos);
    // The list as plain lines straight on the default printer, headed by `tituloImpressao`.
    void ImprimirDireto(const TextosLista &textos);

private:
    // Asks for the file, writes `escrever`'s lines and reports how it went.
    void salvar(const QString &titulo, const QString &filtro, const std::function<void(QIODevice &)> &escrever);

    QWidget *m_janela;
    ListaTabela *m_lista;
    QLabel *m_topo;
    QProgressBar *m_barra;
    c_relatorios m_exportador;
};
