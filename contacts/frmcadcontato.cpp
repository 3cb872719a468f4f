/*
 * Shows one row of `agenda` in a form and writes it back, either as an INSERT or as an UPDATE
 * limited to the fields that changed. For an edit, the list window calls definirModo, preencher,
 * CarregarGrupo and definirGrupo in that order, since each of the last three depends on what the
 * one before left in the widgets or in m_carregados. On confirming, telas reads the widgets,
 * valores drops what still equals m_carregados and encodes the rest, and adicionar or editar
 * builds the SQL. The photo is stored as a path, held in lbllocal, not as image data.
 */
#include "frmcadcontato.h"
#include "ui_frmcadcontato.h"

#include "conexao.h"
#include "dadoscontato.h"
#include "frmcontato.h"
#include "fotos.h"
#include "frmgrupo.h"
#include "janelas.h"
#include "plataforma.h"
#include "textos.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString FotoPadrao = QStringLiteral(":/contatos/foto-padrao.svg");

} // namespace

frmcadcontato::frmcadcontato(QWidget *pai) : QWidget(pai), ui(new Ui::frmcadcontato)
{
    // Registers the compiled-in resources by hand, as Qt requires when they are linked from a
    // static library. It has to run before the ":/" path of FotoPadrao is read below.
    Q_INIT_RESOURCE(contacts);
    ui->setupUi(this);
    bordaFixa(this, true);

    carregarFoto(FotoPadrao);
    ui->img1->installEventFilter(this);

    // Editable only to show a contact's group that is no longer listed: the group is still picked from
    // the list, with no typing or pasting, and a click on the text opens the list.
    ui->cbogrupo->lineEdit()->setReadOnly(true);
    ui->cbogrupo->lineEdit()->installEventFilter(this);
    descartarTeclas(ui->cbogrupo);

    connect(ui->cmdok, &QPushButton::clicked, this, &frmcadcontato::confirmar);
    connect(ui->cmdsair, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cmdgrupo, &QPushButton::clicked, this, &frmcadcontato::abrirGrupos);
    teclasDeEditor(this, ui->cmdok, ui->cmdsair);
    // The picker's calendar must not open behind an always-on-top window.
    m_topo = new TopoEditor(this, ui->cbonascimento);
    ui->XTab1->setCurrentIndex(0);
    ui->txtnome->setFocus();
}

frmcadcontato::~frmcadcontato()
{
    delete ui;
}

void frmcadcontato::definirModo(const QString &titulo, const QString &botao)
{
    setWindowTitle(titulo);
    ui->cmdok->setText(botao);
}

// The record may hold nothing but "código": the list window passes such a row when the contact has
// vanished, so that lblcodigo still names it and a save finds no row to update.
void frmcadcontato::preencher(const QSqlRecord &contato)
{
    // Texts remembered from an earlier contact would make valores skip fields that differ from the
    // row loaded now.
    m_carregados.clear();
    // Only what the row holds: a field the row lacks keeps its text.
    auto ler = [&contato](const char *coluna, auto &&aplicar) {
        const int indice = contato.indexOf(QString::fromUtf8(coluna));
        if (indice >= 0)
            aplicar(contato.value(indice).toString());
    };
    const std::pair<const char *, QLineEdit *> caixas[] = {
        {"nome", ui->txtnome},         {"cpf", ui->txtcpf},       {"pais", ui->txtpais},
        {"cidade", ui->txtcidade},     {"estado", ui->txtestado}, {"bairro", ui->txtbairro},
        {"endereco", ui->txtendereco}, {"tel", ui->txttel},       {"tel2", ui->txttel2},
        {"cel", ui->txtcel},           {"site", ui->txtsite},     {"email", ui->txtemail},
    };
    for (const auto &[coluna, caixa] : caixas)
        ler(coluna, [caixa](const QString &valor) { caixa->setText(valor); });
    ler("nascimento", [this](const QString &valor) { ui->cbonascimento->definirTexto(Textos::bancoParaTela(valor)); });
    ler("adicionais", [this](const QString &valor) { ui->txtadicionais->setPlainText(valor); });
    ler("local", [this](const QString &valor) {
        ui->lbllocal->setText(valor);
        if (!valor.isEmpty())
            carregarFoto(valor);
    });
    ler("código", [this](const QString &valor) { ui->lblcodigo->setText(valor); });
    // "f" and "F" both select the person option; every other value, an empty one included, selects
    // the company option.
    ler("tipo", [this](const QString &valor) {
        if (valor.toLower() == QLatin1String("f"))
            ui->optcpf->setChecked(true);
        else
            ui->optcnpj->setChecked(true);
    });
    // The snapshot is read back from the widgets, not taken from the row, so a change made by the
    // widget itself does not count as an edit. If a box cuts a 60-character text to 50, those 50
    // are remembered and the row keeps its 60. The group is left out because its box is filled
    // later; definirGrupo records it.
    for (const auto &[coluna, tela] : telas())
        if (coluna != QLatin1String("grupo") && contato.contains(coluna))
            m_carregados.insert(coluna, tela);
}

// Call it after preencher, which empties m_carregados, and after CarregarGrupo, which replaces the
// items and selects the first one. The box must be editable, because setEditText has no effect
// otherwise.
void frmcadcontato::definirGrupo(const QString &grupo)
{
    ui->cbogrupo->setEditText(grupo);
    m_carregados.insert(QStringLiteral("grupo"), ui->cbogrupo->currentText());
}

void frmcadcontato::CarregarGrupo()
{
    const Banco::Acao acao;
    ConectarBanco();
    QSqlQuery consulta(Conexao());
    consulta.setForwardOnly(true);
    QStringList grupos;
    if (consulta.exec(QStringLiteral("select * from grupo order by \"código\""))) {
        const int nome = consulta.record().indexOf(QStringLiteral("nome"));
        while (consulta.next())
            grupos << consulta.value(nome).toString();
    }
    // After a failed read the names gathered so far are dropped, so a partial list is not offered
    // as the complete one.
    if (!Banco::conferirLeitura(consulta.lastError()))
        grupos.clear();
    ui->cbogrupo->clear();
    ui->cbogrupo->addItems(grupos);
    ui->cbogrupo->setCurrentIndex(grupos.isEmpty() ? -1 : 0);
}

bool frmcadcontato::eventFilter(QObject *objeto, QEvent *evento)
{
    if (objeto == ui->img1) {
        // Acts on release, and only inside the picture, so dragging off before letting go cancels
        // the click as it does on a button.
        if (evento->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(evento)->button() == Qt::LeftButton
            && ui->img1->rect().contains(static_cast<QMouseEvent *>(evento)->position().toPoint())) {
            escolherFoto();
            return true;
        }
        if (evento->type() == QEvent::KeyPress) {
            const int tecla = static_cast<QKeyEvent *>(evento)->key();
            if (tecla == Qt::Key_Space || tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
                escolherFoto();
                return true;
            }
        }
    } else if (objeto == ui->cbogrupo->lineEdit() && evento->type() == QEvent::MouseButtonPress) {
        // Returning true keeps the press from the read-only line edit, which would not open the
        // list by itself.
        ui->cbogrupo->showPopup();
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

void frmcadcontato::confirmar()
{
    if (Textos::T(ui->txtnome->text()).isEmpty()) {
        Plataforma::atual().mensagem(this, QStringLiteral("O nome do contato é de preenchimento obrigatório!"),
                                     QStringLiteral("Erro"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    const Banco::Salvamento salvamento;
    ConectarBanco();
    QString erro;
    // The button caption is the mode: only "Adicionar contato", in any letter case, inserts, and
    // any other caption updates. Changing the text given to definirModo therefore changes which
    // statement runs.
    const bool gravou = ui->cmdok->text().toLower() == QLatin1String("adicionar contato") ? adicionar(erro)
                                                                                          : editar(erro);
    // A failed save leaves the window open with everything typed still in it.
    if (!gravou) {
        m_topo->mensagemErro(QStringLiteral("Ocorreu o seguinte erro ao tentar cadastrar os dados: ") + erro);
        return;
    }
    if (auto *lista = aberta<frmcontato>())
        lista->Carregartudo();
    close();
}

// The column names go into the SQL text as they are, so they must stay fixed literals. "código" is
// absent because it identifies the row and is not edited.
QList<QPair<QString, QString>> frmcadcontato::telas() const
{
    return {
        {QStringLiteral("nome"), ui->txtnome->text()},
        {QStringLiteral("grupo"), ui->cbogrupo->currentText()},
        {QStringLiteral("cpf"), ui->txtcpf->text()},
        {QStringLiteral("nascimento"), ui->cbonascimento->texto()},
        {QStringLiteral("pais"), ui->txtpais->text()},
        {QStringLiteral("estado"), ui->txtestado->text()},
        {QStringLiteral("cidade"), ui->txtcidade->text()},
        {QStringLiteral("bairro"), ui->txtbairro->text()},
        {QStringLiteral("endereco"), ui->txtendereco->text()},
        {QStringLiteral("tel"), ui->txttel->text()},
        {QStringLiteral("tel2"), ui->txttel2->text()},
        {QStringLiteral("cel"), ui->txtcel->text()},
        {QStringLiteral("site"), ui->txtsite->text()},
        {QStringLiteral("email"), ui->txtemail->text()},
        {QStringLiteral("local"), ui->lbllocal->text()},
        {QStringLiteral("adicionais"), ui->txtadicionais->toPlainText()},
        {QStringLiteral("tipo"), ui->optcpf->isChecked() ? QStringLiteral("f") : QStringLiteral("j")},
    };
}

// An empty result means either that nothing changed or that a field could not be encoded; only
// `erro` tells the two apart.
QList<QPair<QString, QString>> frmcadcontato::valores(bool soAlterados, QString &erro) const
{
    QList<QPair<QString, QString>> campos;
    for (const auto &[coluna, tela] : telas()) {
        // A field the person left as loaded keeps what the row holds (a longer text than the box
        // takes, or another user's change), since only the fields changed here are written.
        if (soAlterados && m_carregados.contains(coluna) && m_carregados.value(coluna) == tela)
            continue;
        QString valor;
        if (!codificarCampo(coluna, tela, valor, erro))
            return {};
        campos.append({coluna, valor});
    }
    return campos;
}

bool frmcadcontato::adicionar(QString &erro)
{
    // With false all 17 fields are returned, so an empty list here can only be an encoding
    // failure.
    const auto campos = valores(false, erro);
    if (campos.isEmpty())
        return false;
    QStringList colunas;
    QVariantList dados;
    for (const auto &[coluna, valor] : campos) {
        colunas << coluna;
        dados << valor;
    }
    // One "?" plus one ", ?" for each further column: 17 columns give 1 + 16 placeholders,
    // matching the bound values.
    const QString sql = QStringLiteral("INSERT INTO agenda (%1) VALUES (?%2)")
                            .arg(colunas.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(colunas.size() - 1));
    return Banco::gravar(sql, dados, &erro);
}

// `erro` must arrive empty, since its content decides whether valores failed.
bool frmcadcontato::editar(QString &erro)
{
    const QString naoExiste = QStringLiteral("o contato não existe mais no banco de dados.");
    const auto campos = valores(true, erro);
    if (!erro.isEmpty())
        return false;
    bool numero = false;
    const qint64 codigo = ui->lblcodigo->text().toLongLong(&numero);
    if (!numero) {
        erro = naoExiste;
        return false;
    }
    // Nothing changed still checks that the contact is there.
    QStringList atribuicoes = {QStringLiteral("\"código\" = \"código\"")};
    QVariantList dados;
    for (const auto &[coluna, valor] : campos) {
        atribuicoes << coluna + QStringLiteral(" = ?");
        dados << valor;
    }
    // Bound last because the WHERE placeholder follows those of SET. With nome and tel changed,
    // the values are nome, tel, código.
    dados << codigo;
    int linhas = 0;
    const QString sql = QStringLiteral("UPDATE agenda SET %1 WHERE \"código\" = ?").arg(atribuicoes.join(QStringLiteral(", ")));
    if (!Banco::gravar(sql, dados, &erro, &linhas))
        return false;
    if (linhas == 0) {
        erro = naoExiste;
        return false;
    }
    return true;
}

void frmcadcontato::escolherFoto()
{
    const QString arquivo = Plataforma::atual().arquivoAbrir(
        this, QStringLiteral("Carregar imagem do contato"),
        QStringLiteral("Arquivos de imagens|*.bmp;*.jpg;*.gif;*.jpeg;*.png"), QString());
    // The path is kept only once the picture has loaded, so cancelling or picking an unreadable
    // file leaves the previous path to be saved.
    if (!arquivo.isEmpty() && carregarFoto(arquivo))
        ui->lbllocal->setText(arquivo);
}

bool frmcadcontato::carregarFoto(const QString &caminho)
{
    // Read only from a regular file, within a bound: a pipe would keep the reader waiting for good,
    // a huge file would fill the memory.
    constexpr qint64 MaiorFoto = 50 * 1024 * 1024;
    QByteArray bytes;
    if (caminho == FotoPadrao) {
        QFile padrao(caminho);
        if (padrao.open(QIODevice::ReadOnly))
            bytes = padrao.readAll();
    } else {
        bytes = Banco::lerFoto(caminho, MaiorFoto);
    }
    QBuffer dados(&bytes);
    if (bytes.isEmpty() || !dados.open(QIODevice::ReadOnly))
        return false;
    QImageReader leitor(&dados);
    // Applies the orientation stored in the image, such as a camera's rotation tag; it must be set
    // before read.
    leitor.setAutoTransform(true);
    const QImage imagem = leitor.read();
    if (imagem.isNull())
        return false;
    // Scaled once to the frame: a camera's full-size photo is not kept in memory.
    const int borda = ui->img1->frameWidth();
    // Uses the minimum size because the constructor loads the default picture before any layout
    // has sized the label. The frame is taken off both sides: a 100 x 120 minimum with a 2-pixel
    // frame leaves 96 x 116. The image is stretched to exactly that area, whatever its
    // proportions.
    const QSize area = ui->img1->minimumSize() - QSize(2 * borda, 2 * borda);
    ui->img1->setPixmap(QPixmap::fromImage(imagem.scaled(area, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return true;
}

// Nothing is returned from the group window: its own CarregarGrupo calls this editor's
// CarregarGrupo while the editor is visible, which is how new names reach the box.
void frmcadcontato::abrirGrupos()
{
    m_topo->abriuOutraJanela();
    mostrar<frmgrupo>();
}
