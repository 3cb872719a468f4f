/*
 * Edits one appointment in a dialog and writes it to the `compromisso` table as an insert or an
 * update. The caller sets the mode with definirModo() and, for an edit, then hands the stored row
 * to preencher(). On confirm, the mode picks adicionar() or editar(); both leave the work to
 * gravar(), which checks the date, runs the statement, reloads the list window if one is open and
 * closes the dialog. After a failure the dialog stays open with what was typed and shows the
 * reason at its top.
 */
#include "frmcadcompromisso.h"
#include "ui_frmcadcompromisso.h"

#include "conexao.h"
#include "frmcompromisso.h"
#include "janelas.h"
#include "plataforma.h"
#include "textos.h"

#include <QLineEdit>
#include <QSqlRecord>

frmcadcompromisso::frmcadcompromisso(QWidget *pai)
    : QDialog(pai), ui(new Ui::frmcadcompromisso)
{
    ui->setupUi(this);
    bordaFixa(this, false);
    setFixedSize(sizeHint().expandedTo(QSize(466, 335)));
    ui->cbodata->campo()->setAccessibleName(QStringLiteral("Data do compromisso"));

    connect(ui->cmdok, &QPushButton::clicked, this, &frmcadcompromisso::confirmar);
    connect(ui->cmdsair, &QPushButton::clicked, this, &frmcadcompromisso::close);
    teclasDeEditor(this, ui->cmdok, ui->cmdsair);
    m_topo = new TopoEditor(this, ui->cbodata);
    ui->cbodata->definirData(Plataforma::atual().agora().date());
    // The picker would take the focus first and so drop the window from the top at once.
    ui->txthora->setFocus();
}

frmcadcompromisso::~frmcadcompromisso()
{
    delete ui;
}

// The button caption is more than a label: modoAdicionar() reads it back, so changing its words
// changes which statement confirmar() runs.
void frmcadcompromisso::definirModo(const QString &titulo, const QString &botao)
{
    setWindowTitle(titulo);
    ui->cmdok->setText(botao);
    // A new appointment needs its title even when the box was locked by an edit just before.
    if (modoAdicionar()) {
        m_codigo = 0;
        ui->txttitulo->setEnabled(true);
    }
}

void frmcadcompromisso::preencher(qint64 codigo, const QSqlRecord &compromisso)
{
    m_codigo = codigo;
    QString valor;
    // Puts a field's text in `valor`, or returns false for a missing or NULL column so that its
    // box is skipped. An empty record fails at the first test for each name, which leaves just the
    // key set.
    const auto ler = [&compromisso, &valor](const char *campo) {
        const int indice = compromisso.indexOf(QLatin1String(campo));
        if (indice < 0 || compromisso.isNull(indice))
            return false;
        valor = compromisso.value(indice).toString();
        return true;
    };
    if (ler("descricao"))
        ui->txtdescricao->setPlainText(valor);
    if (ler("hora"))
        ui->txthora->setText(valor);
    if (ler("local"))
        ui->txtlocal->setText(valor);
    if (ler("Data"))
        ui->cbodata->definirTexto(Textos::bancoParaTela(valor));
    if (ler("Titulo"))
        ui->txttitulo->setText(valor);
    // The update in editar() does not write Titulo, so a title typed here would be lost.
    ui->txttitulo->setEnabled(false);
}

bool frmcadcompromisso::modoAdicionar() const
{
    // The access-key marker is not part of the caption's words.
    return QString(ui->cmdok->text()).remove(u'&').toUpper() == QLatin1String("ADICIONAR COMPROMISSO");
}

void frmcadcompromisso::confirmar()
{
    const Banco::Salvamento salvamento;
    ConectarBanco();
    if (modoAdicionar())
        adicionar();
    else
        editar();
}

void frmcadcompromisso::adicionar()
{
    // Five values for six placeholders: gravar() puts the date before them, so this list starts at
    // `hora`.
    gravar(QStringLiteral("Ocorreu o seguinte erro ao tentar cadastrar os dados: "),
           QStringLiteral("insert into compromisso (Data, hora, Titulo, local, descricao, uid) values (?, ?, ?, ?, ?, ?)"),
           {Textos::Tmais(ui->txthora->text()), Textos::T(ui->txttitulo->text()), Textos::Tmais(ui->txtlocal->text()),
            Textos::Tmais(ui->txtdescricao->toPlainText()), Banco::novoUid()},
           false);
}

void frmcadcompromisso::editar()
{
    gravar(QStringLiteral("Ocorreu o seguinte erro ao tentar editar os dados: "),
           QStringLiteral("update compromisso set Data = ?, hora = ?, local = ?, descricao = ? where codigo = ?"),
           {Textos::T(ui->txthora->text()), Textos::Tmais(ui->txtlocal->text()),
            Textos::Tmais(ui->txtdescricao->toPlainText()), m_codigo},
           true);
}

void frmcadcompromisso::gravar(const QString &frase, const QString &sql, const QVariantList &valores, bool exigirLinha)
{
    QString erro;
    const QDate data = ui->cbodata->data();
    bool ok = data.isValid();
    // An appointment without a readable date would drop out of every range and count.
    if (!ok)
        erro = QStringLiteral("a data do compromisso não é uma data válida.");
    QVariantList dados = valores;
    dados.prepend(Textos::dataBanco(data));
    int linhas = 0;
    // The && keeps the statement from running when the date is invalid.
    ok = ok && Banco::gravar(sql, dados, &erro, &linhas);
    if (ok && exigirLinha && linhas < 1) {
        ok = false;
        erro = QStringLiteral("o compromisso não foi encontrado; ele pode ter sido removido.");
    }
    if (!ok) {
        m_topo->mensagemErro(frase + erro);
        return;
    }
    // The reload drops a date filter: after a save the list shows the whole table.
    if (frmcompromisso *lista = aberta<frmcompromisso>())
        lista->Carregartudo();
    close();
}
