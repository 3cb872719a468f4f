#pragma once

#include "janelalista.h"
#include "saidalista.h"

#include <QString>

#include <functional>
#include <memory>

class LinhasLista;
class Leitura;
class ListaTabela;
class QLabel;
class QProgressBar;

// What a report shows above its list: its query and the two lines of its summary.
struct ConsultaRelatorio
{
    ConsultaLista consulta;
    QString linha1;
    QString rotuloTotal; // followed by the row count
};

// What the report windows share: a read-only list filled by one query under a two-line summary, and
// the saves and the direct print of what they show.
class JanelaRelatorio : public JanelaLista
{
    Q_OBJECT

public:
    using JanelaLista::JanelaLista;
    ~JanelaRelatorio() override;

    void TXT() override;
    void HTML() override;
    void Imprimir() override;

protected:
    // Binds the toolbar's "imprimir", "html", "txt" and "fechar" buttons and the window's parts.
    void preparar(ListaTabela *lista, QToolBar *barra, Chaves botoes, QLabel *lbltopo, QProgressBar *barraprogresso);
    // Replaces the list by the rows `leitor` makes of the query, and the summary by its lines with the
    // row count; a database that cannot be opened leaves the list empty and the summary as it was.
    void carregarConsulta(const ConsultaRelatorio &consulta, Leitor leitor);
    // The window's texts, taken when a save or a print starts.
    virtual TextosLista textos() const = 0;

private:
    ListaTabela *m_lista = nullptr;
    QLabel *m_topo = nullptr;
    std::unique_ptr<SaidaLista> m_saida;
};
