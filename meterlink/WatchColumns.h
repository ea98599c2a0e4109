#pragma once
// The watch grid's column widths at start. The form's 42-pixel columns were laid out for a smaller
// font than the one in use, where they cut a label such as "%count" to "%c...": each column
// starts instead at the width its texts need in the grid's own font.

class QTableWidget;

namespace ulmar {

// The Active, Label, Register and Format columns, each as wide as its header and the texts it is
// made to show; the Value column is left to take the rest.
void StartWatchColumns(QTableWidget& grid);

}  // namespace ulmar
