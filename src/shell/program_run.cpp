/*
 * Creates the run's preview state and ends the run once, through end() or at the latest in the
 * destructor.
 */
#include "shell/program_run.h"

#include "shell/preview_command.h"

namespace zova {

ProgramRun::ProgramRun(QStringList previewFolders, Text serverBase)
    : serverBase_(std::move(serverBase)), preview_(newPreviewState(std::move(previewFolders)))
{}

ProgramRun::~ProgramRun() { end(); }

void ProgramRun::end()
{
    if (ended_) return;
    ended_ = true;
    workers_.stop();
    endPreview(*this);
}

// PreviewState is incomplete here, so the file that defines it has to delete it.
void ProgramRun::PreviewStateDeleter::operator()(PreviewState* state) const { deletePreviewState(state); }

}  // namespace zova
