#pragma once

#include <QDateTime>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class QInputDialog;
class QPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// Where a printed document's pages go, one after the other: the preview's printer, a PDF file, or a
// page recorder in tests. The device is the whole sheet, its origin at the sheet's top-left corner.
class Folhas
{
public:
    virtual ~Folhas() = default;
    virtual QPaintDevice *dispositivo() = 0;
    virtual bool novaPagina() = 0;
};

// The sheets of a printer, or of a printer writing a PDF file, painted edge to edge; or, for lines
// printed straight on it, its printable area only, the device's origin at the area's top-left corner.
class FolhasImpressora : public Folhas
{
public:
    explicit FolhasImpressora(QPrinter &impressora, bool folhaInteira = true);
    QPaintDevice *dispositivo() override;
    bool novaPagina() override;

private:
    QPrinter &m_impressora;
};

// Everything that leaves the process or waits for a person goes through here, so that every window
// can run headless under a scripted stand-in.
class Plataforma
{
public:
    virtual ~Plataforma() = default;

    static Plataforma &atual();
    // The caller keeps ownership; passing nullptr restores the real platform.
    static void instalar(Plataforma *plataforma);

    virtual QMessageBox::StandardButton mensagem(QWidget *pai, const QString &texto, const QString &titulo,
                                                 QMessageBox::Icon icone,
                                                 QMessageBox::StandardButtons botoes = QMessageBox::Ok) = 0;
    // Returns "" when the person cancels, as an input box does.
    virtual QString entrada(QWidget *pai, const QString &pergunta, const QString &titulo,
                            const QString &proposto) = 0;
    // Filters come as "Description|*.a;*.b"; the result is "" when cancelled.
    virtual QString arquivoAbrir(QWidget *pai, const QString &titulo, const QString &filtro,
                                 const QString &nome) = 0;
    virtual QString arquivoSalvar(QWidget *pai, const QString &titulo, const QString &filtro,
                                  const QString &nome) = 0;
    virtual bool abrirEndereco(const QUrl &endereco) = 0;
    // Starts the first of the candidates found on PATH, detached.
    virtual bool iniciarPrograma(const QStringList &candidatos) = 0;
    virtual void bipe() = 0;
    virtual QDateTime agora() = 0;
    // Shows a document in a print preview, from which the person prints it or saves it as a PDF.
    // `pintar` paints every page whenever the preview needs them. Printing with no printer installed
    // runs `semImpressora` first; a PDF file can still be chosen as the output.
    virtual void visualizarImpressao(QWidget *pai, const std::function<void(Folhas &)> &pintar,
                                     const std::function<void()> &semImpressora) = 0;
    // Prints one document straight on the system's default printer, with no dialog: `escrever` gets
    // a painter begun on the printable area, in the printer's own font, and returns false to stop,
    // which drops the document instead of sending it. False when there is no default printer, the
    // painter cannot begin, `escrever` stops or the printer fails.
    virtual bool imprimirNaPadrao(const std::function<bool(QPainter &, Folhas &)> &escrever) = 0;
};

class PlataformaReal : public Plataforma
{
public:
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

// One document written on the printable area of `impressora` as imprimirNaPadrao() describes.
bool imprimirDocumento(QPrinter &impressora, const std::function<bool(QPainter &, Folhas &)> &escrever);

// The boxes the real platform shows, built apart so that their text format can be checked unshown: the
// texts often hold what the user typed or the database holds, so they are always plain text.
std::unique_ptr<QMessageBox> caixaMensagem(QWidget *pai, const QString &texto, const QString &titulo,
                                           QMessageBox::Icon icone, QMessageBox::StandardButtons botoes);
std::unique_ptr<QInputDialog> caixaEntrada(QWidget *pai, const QString &pergunta, const QString &titulo,
                                           const QString &proposto);

// "Desc|*.a;*.b|Other|*.c" becomes "Desc (*.a *.b);;Other (*.c)"; "Desc(*.a)|*.a" stays "Desc(*.a)".
QString filtroQt(const QString &filtro);
