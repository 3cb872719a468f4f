#pragma once

#include "plataforma.h"

#include <QFont>
#include <QList>
#include <QPaintDevice>
#include <QQueue>
#include <QRectF>
#include <QSizeF>

#include <functional>

// What was painted on one page: every text with its place and font, and the boxes, in twips.
struct PaginaGravada
{
    struct Texto
    {
        QString texto;
        QPointF posicao;
        QFont fonte;
    };
    QList<Texto> textos;
    QList<QRectF> retangulos;
    int linhas = 0;

    // Whether one text run reads `texto`.
    bool mostra(const QString &texto) const;
};

// A printer that keeps pages in memory: a sheet of `folha` twips at 1440 dots per inch, so a device
// unit is a twip.
class GravadorPaginas : public QPaintDevice, public Folhas
{
public:
    explicit GravadorPaginas(QSizeF folha);
    ~GravadorPaginas() override;

    QPaintDevice *dispositivo() override { return this; }
    bool novaPagina() override;
    QPaintEngine *paintEngine() const override;
    const QList<PaginaGravada> &paginas() const { return m_paginas; }

protected:
    int metric(PaintDeviceMetric metrica) const override;

private:
    class Motor;
    friend class Motor;
    QSizeF m_folha;
    QList<PaginaGravada> m_paginas;
    Motor *m_motor;
};

// A scripted platform: records every call and answers from prepared queues.
class PlataformaFalsa : public Plataforma
{
public:
    struct Mensagem
    {
        QString texto;
        QString titulo;
        QMessageBox::Icon icone;
        QMessageBox::StandardButtons botoes;
    };
    struct Dialogo
    {
        QString tipo; // "entrada", "abrir" or "salvar"
        QString titulo;
        QString texto; // the question or the filter
        QString proposto;
    };

    PlataformaFalsa();
    ~PlataformaFalsa() override;

    QList<Mensagem> mensagens;
    QQueue<QMessageBox::StandardButton> respostas; // empty: the first button offered
    // Runs while a message box would be shown, e.g. to look at the window behind it.
    std::function<void(const Mensagem &)> aoMostrarMensagem;

    QList<Dialogo> dialogos;
    QQueue<QString> textos; // answers of input boxes and file dialogs; empty: cancelled

    QList<QUrl> enderecos;
    bool abrirFunciona = true;
    QList<QStringList> programas;
    int bipes = 0;
    QDateTime relogio = QDateTime(QDate(2026, 12, 31), QTime(10, 0));

    // The print preview: the pages it showed, on sheets of `folha` twips (A4 unless a test says), or
    // written to the PDF file `pdf` when one is named.
    int visualizacoes = 0;
    QSizeF folha = QSizeF(11906, 16838);
    QString pdf;
    QList<PaginaGravada> paginas;
    // Runs while the preview is open.
    std::function<void()> aoVisualizar;
    // The person presses Print with no printer installed.
    bool imprimirSemImpressora = false;

    // Printing straight on the default printer: there is none when `semImpressoraPadrao`; otherwise
    // the pages go to `paginas` (the whole sheet is the printable area), or to the PDF file `pdf`.
    bool semImpressoraPadrao = false;
    // A printer that stops answering once it has this many pages (-1: never).
    int paginasAteFalhar = -1;
    int impressoesDiretas = 0;
    // The lines of each page printed straight, empty lines included, read back from where they stand.
    QList<QStringList> linhasImpressas() const;

    QMessageBox::StandardButton mensagem(QWidget *pai, const QString &texto, const QString &titulo,
                                         QMessageBox::Icon icone, QMessageBox::StandardButtons botoes) override;
    QString entrada(QWidget *pai, const QString &pergunta, const QString &titulo, const QString &proposto) override;
    QString arquivoAbrir(QWidget *pai, const QString &titulo, const QString &filtro, const QString &nome) override;
    QString arquivoSalvar(QWidget *pai, const QString &titulo, const QString &filtro, const QString &nome) override;
    bool abrirEndereco(const QUrl &endereco) override;
    bool iniciarPrograma(const QStringList &candidatos) override;
    void bipe() override;
    QDateTime agora() override;
    void visualizarImpressao(QWidget *pai, const std::function<void(Folhas &)> &pintar,
                             const std::function<void()> &semImpressora) override;
    bool imprimirNaPadrao(const std::function<bool(QPainter &, Folhas &)> &escrever) override;
};
