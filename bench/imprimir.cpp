/*
 * Times the contact report's output to PDF and prints the median of three runs with the cost per
 * page. The list is filled and the report set up once, untimed. Each run then builds its own
 * printer and writes the same file again, and a run that yields no page stops the bench.
 */
#include "medida.h"
#include "semear.h"

#include "frmcontato.h"
#include "listatabela.h"
#include "plataforma.h"
#include "rlt_listview.h"

#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>

// Lays out and paints every page of the contact report into a PDF file, as the preview's PDF output does.
int benchImprimir(int n)
{
    frmcontato janela;
    ListaTabela *lista = listaDeContatos(janela, n);
    QFont fonte = lista->font();
    fonte.setPointSize(8);
    lista->setFont(fonte);

    QTemporaryDir pasta;
    rlt_ListView relatorio(&janela);
    relatorio.Grid(lista);
    relatorio.Margens(2.0, 2.0);
    relatorio.Pagina(1.0, 6);
    relatorio.Titulo(QStringLiteral("LISTA DE CONTATO"));

    // Kept outside the step so that the last run's count is there for the line printed below: 500
    // ms over 40 pages gives por_pagina=12.50ms.
    int paginas = 0;
    const double ms = Medida::milissegundos(
        [&] {
            QPrinter impressora(QPrinter::HighResolution);
            impressora.setOutputFormat(QPrinter::PdfFormat);
            impressora.setOutputFileName(pasta.filePath(QStringLiteral("relatorio.pdf")));
            FolhasImpressora folhas(impressora);
            paginas = relatorio.imprimir(folhas);
            if (paginas == 0)
                qFatal("the report did not fit the page");
        },
        3);
    std::printf("imprimir  linhas=%d  paginas=%d  total=%.1fms  por_pagina=%.2fms\n", n, paginas, ms,
                paginas ? ms / paginas : 0.0);
    return 0;
}
