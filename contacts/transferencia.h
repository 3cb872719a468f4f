#pragma once

class QWidget;

// The "Backup" menu's contact import and export, with their dialogs and messages.
void importarContatos(QWidget *pai);
void exportarContatos(QWidget *pai);
