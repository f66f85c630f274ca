// What the CUPS scheduler says of a printer before a job goes to it.
// Qt's print engine hands a job over without asking and drops a refusal without a word.
#pragma once

class QString;

// Whether a CUPS scheduler answers at all.
bool cupsSchedulerAnswers();

// Why the printer cannot take a job now, in words for the user; empty when it can. A printer
// the scheduler no longer knows gives "Printer selected is not valid".
QString cupsPrinterFault(const QString& printerName);
