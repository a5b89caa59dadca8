# Completion of quorvane-state for bash: its commands, their options, and
# save states (*.st0 to *.st9) or folders for the file.
_quorvane_state() {
    local cur prev words cword
    _init_completion || return

    local command="" word
    for word in "${words[@]:1:cword-1}"; do
        case $word in
        show | set)
            command=$word
            break
            ;;
        esac
    done
    case $prev in
    --level | --lives | --shots | --up-down | --left-right)
        return # a number
        ;;
    esac

    if [[ $cur == -* || -z $command ]]; then
        local options='--help --help-all --version'
        [[ -z $command ]] && options="show set $options"
        [[ $command == show ]] && options='--json --help'
        [[ $command == set ]] && options='--level --lives --shots --up-down --left-right --help'
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    _filedir 'st[0-9]'
} &&
    complete -F _quorvane_state quorvane-state
