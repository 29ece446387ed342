#pragma once

// The enable and check state of one command, as a target's update rule gives it.
struct CommandState
{
    bool enabled = true;
    bool checked = false;
};

// Something that may handle menu and tool-bar commands: the active view, the document,
// the main frame. The frame asks each in turn; the first that knows the command has it.
class ICommandTarget
{
public:
    virtual ~ICommandTarget() = default;
    // True when this target handles the command (it has then run).
    virtual bool OnCommand(int id) = 0;
    // True when this target has an update rule for the command; state is then filled.
    virtual bool OnUpdateCommand(int id, CommandState &state) = 0;
};
